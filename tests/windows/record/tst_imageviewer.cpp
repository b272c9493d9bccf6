/*
 * Drives the record window and the picture viewer it opens, checking what each viewer box shows,
 * or why it shows nothing. Before each test, a loopback server is set up to answer a fetch of "v1"
 * with two pictures, and the client settings are pointed at it. Most tests then fetch, save or
 * open a stored record, trigger "imagesAction", and look up the resulting viewers among the
 * application's top-level widgets. Box states are mostly polled, because pictures may arrive after
 * the viewer has opened. The last test skips the record window and gives a viewer names that it
 * must refuse to read.
 */
#include "RecordWindowSupport.h"
#include "support/TempDatabase.h"
#include "transfer/TransferLimits.h"
#include "windows/record/GV010100.h"
#include "windows/record/PictureBox.h"

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QMenuBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace recordtest;

namespace {

// Viewers have no parent, so they can't be found through the record window. The order of the
// result is not defined: a test with several viewers may only check what holds for each of them.
QList<GV010100*> openViewers() {
    QList<GV010100*> viewers;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* viewer = qobject_cast<GV010100*>(widget))
            viewers.append(viewer);
    return viewers;
}

} // namespace

// Qt Test calls init() and cleanup() around every test function, and around every data row of one
// with a _data() partner, so no row sees the server or viewers of another.
class TestImageViewer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        server = std::make_unique<LoopbackHttpServer>();
        useService(*server);
        server->route("/img/one.png", 200, "image/png", imageBytes("PNG", {40, 30}, Qt::red));
        // The body is PNG data although the address and the content type say GIF. The 20 x 50 size
        // lets a test tell this picture from the 40 x 30 one.
        server->route("/img/two.gif", 200, "image/gif", imageBytes("PNG", {20, 50}, Qt::blue));
        Auction auction = sampleAuction("v1");
        // Only two addresses are given, so the third box of a viewer has to stay Empty.
        auction.images = {server->url("/img/one.png"), server->url("/img/two.gif")};
        serve(*server, auction);
    }
    // Runs even when a check has ended the test early. Viewers outlive the record window that
    // opened them, so they are deleted here, and before the server they may still be loading from.
    // A viewer on a test's stack is already gone by now and can't be deleted twice.
    void cleanup() {
        qDeleteAll(openViewers());
        server.reset();
    }

    void nothingToShowWithoutRecord_data();
    void nothingToShowWithoutRecord();
    void eachUseOpensViewerOfFetchedImages();
    void viewerTakesInputWhileRecordWindowIsModal();
    void savedImagesShowFromImageFolder();
    void editModeShowsTheStoredImages();
    void refusedSaveLeavesViewerItsImages_data();
    void refusedSaveLeavesViewerItsImages();
    void menuBarItemShowsItsToolTip();
    void namesLeadingOutOfTheFolderAreNotRead_data();
    void namesLeadingOutOfTheFolderAreNotRead();

private:
    std::unique_ptr<LoopbackHttpServer> server;
};

void TestImageViewer::nothingToShowWithoutRecord_data() {
    QTest::addColumn<bool>("editMode");
    QTest::newRow("fetch mode before a fetch") << false;
    QTest::newRow("edit mode before a save") << true;
}

void TestImageViewer::nothingToShowWithoutRecord() {
    QFETCH(bool, editMode);
    TempDatabase db;
    db.createTable();
    // Only the first two columns are given, so the row names no pictures.
    db.insertRow({"e1", "title"});
    RecordingDialogs dialogs;
    std::unique_ptr<GV010000> window =
        editMode ? std::make_unique<GV010000>(db.path(), "e1") : std::make_unique<GV010000>();
    child<QAction>(*window, "imagesAction")->trigger();

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("画像がありません。"));
    QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("確認"));
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
    QVERIFY(openViewers().isEmpty());
}

// Triggering the action twice must give two separate viewers, not raise the first again. Both show
// the same pictures, so it doesn't matter which of them first() returns.
void TestImageViewer::eachUseOpensViewerOfFetchedImages() {
    RecordingDialogs dialogs;
    GV010000 window;
    fetch(window, "v1");
    child<QAction>(window, "imagesAction")->trigger();
    child<QAction>(window, "imagesAction")->trigger();

    const QList<GV010100*> viewers = openViewers();
    QCOMPARE(viewers.size(), 2);
    GV010100* viewer = viewers.first();
    QCOMPARE(viewer->windowTitle(), QStringLiteral("画像"));
    QVERIFY(viewer->isVisible());
    QVERIFY(!viewer->parentWidget());
    QTRY_COMPARE(viewer->pictureBox(0)->state(), PictureBox::State::Shown);
    QTRY_COMPARE(viewer->pictureBox(1)->state(), PictureBox::State::Shown);
    QCOMPARE(viewer->pictureBox(1)->image().size(), QSize(20, 50));
    QCOMPARE(viewer->pictureBox(2)->state(), PictureBox::State::Empty);
}

// A stored record opened for editing: the viewer shows the pictures the window shows.
void TestImageViewer::editModeShowsTheStoredImages() {
    TempDatabase db;
    db.createTable();
    const QDir folder(QDir(db.folder()).filePath("register"));
    QDir().mkpath(folder.path());
    // The pixels are never set, as only the sizes are compared: 24 x 12 must turn up in box 0.
    QVERIFY(QImage(24, 12, QImage::Format_RGB32).save(folder.filePath("e_1.jpg"), "JPG"));
    QVERIFY(QImage(6, 9, QImage::Format_RGB32).save(folder.filePath("e_3.jpg"), "JPG"));
    // The empty middle name checks that positions are kept: e_3.jpg belongs in box 2, and must not
    // move up into box 1.
    db.insertRow(storedRow("e1", {"e_1.jpg", "", "e_3.jpg"}));
    RecordingDialogs dialogs;
    GV010000 window(db.path(), "e1");
    child<QAction>(window, "imagesAction")->trigger();

    QVERIFY(dialogs.messages.isEmpty());
    const QList<GV010100*> viewers = openViewers();
    QCOMPARE(viewers.size(), 1);
    QTRY_COMPARE(viewers.first()->pictureBox(0)->state(), PictureBox::State::Shown);
    QCOMPARE(viewers.first()->pictureBox(0)->image().size(), QSize(24, 12));
    QCOMPARE(viewers.first()->pictureBox(1)->state(), PictureBox::State::Empty);
    QTRY_COMPARE(viewers.first()->pictureBox(2)->state(), PictureBox::State::Shown);
}

void TestImageViewer::viewerTakesInputWhileRecordWindowIsModal() {
    RecordingDialogs dialogs;
    QWidget mainWindow;
    mainWindow.show();
    GV010000 window(&mainWindow);
    fetch(window, "v1");
    // Stays -1 if no viewer opened or it was never exposed, which the final comparison reports as
    // a failure.
    int tabAfterClick = -1;
    // exec() blocks, so the steps are queued first and run inside its event loop, while the record
    // window is modal.
    QTimer::singleShot(0, &window, [&] {
        child<QAction>(window, "imagesAction")->trigger();
        GV010100* viewer = openViewers().value(0);
        if (viewer && QTest::qWaitForWindowExposed(viewer)) {
            auto* tabBar = viewer->findChild<QTabBar*>();
            // Through the window system, where a blocking modal window drops the click.
            const QPoint at = tabBar->mapTo(viewer, tabBar->tabRect(1).center());
            QTest::mouseClick(viewer->windowHandle(), Qt::LeftButton, {}, at);
            tabAfterClick = tabBar->currentIndex();
        }
        // Outside the if, so that exec() returns even when no viewer was found. For the same
        // reason the lambda holds no QCOMPARE: a failing one would return before this line and
        // leave the test hanging.
        window.done(QDialog::Accepted);
    });
    window.exec();
    QCOMPARE(tabAfterClick, 1);
}

void TestImageViewer::savedImagesShowFromImageFolder() {
    TempDatabase db;
    QTemporaryDir elsewhere; // the working folder is not the image folder
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    {
        RecordingDialogs dialogs;
        GV010000 window;
        fetch(window, "v1");
        dialogs.answerFileDialogs({db.path()});
        save(window);
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
        // Forgets the requests made by the fetch, so the empty list checked at the end speaks for
        // the viewer alone.
        server->clearRequests();
        child<QAction>(window, "imagesAction")->trigger();
    }
    // The viewer outlives the record window and reads the saved files, not the web.
    const QList<GV010100*> viewers = openViewers();
    QCOMPARE(viewers.size(), 1);
    QTRY_COMPARE(viewers.first()->pictureBox(0)->state(), PictureBox::State::Shown);
    QTRY_COMPARE(viewers.first()->pictureBox(1)->state(), PictureBox::State::Shown);
    QCOMPARE(viewers.first()->pictureBox(0)->image().size(), QSize(40, 30));
    QCOMPARE(viewers.first()->pictureBox(2)->state(), PictureBox::State::Empty);
    QVERIFY(server->requests().isEmpty());
    QDir::setCurrent(previous);
}

void TestImageViewer::refusedSaveLeavesViewerItsImages_data() {
    QTest::addColumn<bool>("manualMode");
    QTest::newRow("fetch mode, the ID stored before") << false;
    QTest::newRow("manual mode, saved, then given an ID stored before") << true;
}

// Both cases end in a save under "v1", an ID the database already holds, and both start from a 40
// x 30 picture, so the same final checks serve for each.
void TestImageViewer::refusedSaveLeavesViewerItsImages() {
    // The refused save removes the picture files it wrote; the viewer then shows what the
    // window had before that save, not those files.
    QFETCH(bool, manualMode);
    TempDatabase db;
    RecordingDialogs dialogs;
    std::unique_ptr<GV010000> window;
    db.createTable();
    db.insertRow({"v1", "title"});
    if (manualMode) {
        window = std::make_unique<GV010000>(GV010000::NewRecord::Manual);
        QApplication::clipboard()->setImage(QImage::fromData(imageBytes("PNG", {40, 30}, Qt::green)));
        // Selects the first tab before pasting, as the picture is expected in box 0 later.
        child<QTabWidget>(*window, "imageTabs")->setCurrentIndex(0);
        child<QAction>(*window, "pasteImageAction")->trigger();
        edit(*window, "auctionIdEdit")->setText("v2");
        dialogs.answerFileDialogs({db.path()});
        save(*window);
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
        // The saved row is to get the ID another row holds: "IDを変更", refused by the store.
        edit(*window, "auctionIdEdit")->setText("v1");
        dialogs.answerMessages({Msg::Answer::Yes});
    } else {
        window = std::make_unique<GV010000>();
        fetch(*window, "v1");
    }
    dialogs.answerFileDialogs({db.path()});
    save(*window);
    QVERIFY2(dialogs.lastMessage().text.startsWith(
                 QStringLiteral("オークションID「v1」のレコードは既に保存されています。")),
             qPrintable(dialogs.lastMessage().text));

    child<QAction>(*window, "imagesAction")->trigger();
    const QList<GV010100*> viewers = openViewers();
    QCOMPARE(viewers.size(), 1);
    QTRY_COMPARE(viewers.first()->pictureBox(0)->state(), PictureBox::State::Shown);
    QCOMPARE(viewers.first()->pictureBox(0)->image().size(), QSize(40, 30));
}

// Sends the help event straight to the menu bar instead of hovering and waiting. The window must
// be exposed first, so that the action's rectangle on the bar is laid out.
void TestImageViewer::menuBarItemShowsItsToolTip() {
    GV010000 window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* bar = window.findChild<QMenuBar*>();
    QAction* images = child<QAction>(window, "imagesAction");
    const QPoint at = bar->actionGeometry(images).center();
    QHelpEvent help(QEvent::ToolTip, at, bar->mapToGlobal(at));
    QApplication::sendEvent(bar, &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("画像を元のサイズで表示します"));
    // The tooltip is shared by the whole application, so it is not left showing for the next test.
    QToolTip::hideText();
}

void TestImageViewer::namesLeadingOutOfTheFolderAreNotRead_data() {
    QTest::addColumn<QString>("name"); // what the row names; "<folder>" for the image folder
    QTest::addColumn<QString>("made"); // what is made under that name first
    QTest::addColumn<QString>("reason");
    const QString outside = QStringLiteral("画像フォルダの外のファイルは表示しません");
    const QString notAFile = QStringLiteral("画像ファイルではないため表示できません（フォルダーや装置など）");
    // The photo exists and is a valid JPEG, so a failure can only come from where it lies. The
    // next row reaches the same photo by a path that begins with the folder's own: with the folder
    // at /t/register, /t/register/../photo.jpg is /t/photo.jpg. Comparing the start of the text
    // would let it through.
    QTest::newRow("a path outside the folder") << "<outside>/photo.jpg"
                                               << "picture" << outside;
    QTest::newRow("a path through the folder's parent") << "<folder>/../photo.jpg"
                                                        << "picture" << outside;
    QTest::newRow("a folder inside the folder") << "<folder>/sub"
                                                << "folder" << notAFile;
    QTest::newRow("a file larger than a download may be")
        << "big.jpg"
        << "oversized" << QStringLiteral("画像ファイルが大きすぎます（上限 32 MB）");
#ifdef Q_OS_UNIX
    QTest::newRow("/dev/zero") << "/dev/zero" << QString() << outside;
    // The pipe lies inside the folder and is refused for its kind. The link in the next row also
    // lies inside, but is refused as outside, because its target counts.
    QTest::newRow("a pipe nobody writes") << "pipe.jpg"
                                          << "fifo" << notAFile;
    QTest::newRow("a link out of the folder") << "link.jpg"
                                              << "link" << outside;
#endif
}

// A row may name anything (another program wrote it): the viewer reads only regular files of a
// picture's size inside the register's image folder, and says why it shows nothing else, at
// once (a pipe is never waited on, a device never read).
void TestImageViewer::namesLeadingOutOfTheFolderAreNotRead() {
    QFETCH(QString, name);
    QFETCH(QString, made);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString folder = dir.filePath("register");
    QVERIFY(QDir().mkpath(folder));
    QFile photo(dir.filePath("photo.jpg"));
    QVERIFY(photo.open(QIODevice::WriteOnly));
    photo.write(imageBytes("JPG", {8, 8}, Qt::red));
    photo.close();
    // The temporary paths are known only at run time, so the data rows use placeholders.
    name.replace("<outside>", dir.path()).replace("<folder>", folder);
    // Used only to create the item. The viewer is given the name as the row would hold it and has
    // to resolve it itself.
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(folder).filePath(name);
    if (made == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (made == "oversized") {
        QFile big(path);
        QVERIFY(big.open(QIODevice::WriteOnly));
        // One byte over the limit, the smallest size that must be refused.
        QVERIFY(big.resize(TransferLimits::IMAGE_MAX_BYTES + 1)); // sparse
#ifdef Q_OS_UNIX
    } else if (made == "fifo") {
        // Opening a pipe for reading normally blocks until something opens it for writing, and
        // nothing here does. A viewer that tried would miss the time limit below.
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else if (made == "link") {
        QVERIFY(QFile::link(photo.fileName(), path));
#endif
    }
    GV010100 viewer(ImageList{name, std::nullopt, std::nullopt}, folder);
    QTRY_COMPARE_WITH_TIMEOUT(viewer.pictureBox(0)->state(), PictureBox::State::Failed, 5000);
    QCOMPARE(viewer.pictureBox(0)->failureText(), reason);
}

QTEST_MAIN(TestImageViewer)
#include "tst_imageviewer.moc"
