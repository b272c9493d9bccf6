#include "MainWindowDriver.h"
#include "ModalRecordWindow.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "windows/record/PictureBox.h"
#include "windows/record/RecordWindowSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTextBrowser>

namespace {

using Row = QList<std::optional<QByteArray>>;

// Every file of the image folder with a digest of its bytes, to tell that none was touched.
QStringList folderState(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        files << QDir(folder).relativeFilePath(path) + QLatin1Char(' ') +
                     QString::fromLatin1(
                         QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    }
    files.sort();
    return files;
}

// A register whose one row, with two pictures in its image folder, is listed and selected.
struct ListedRow {
    TempDatabase db;
    RecordingDialogs dialogs;
    std::unique_ptr<GV000000> w;
    QString folder;

    // The row is stored under auctionId (empty: without one) with that description.
    ListedRow(const QString& auctionId, const QString& description) {
        db.createTable();
        folder = QDir(db.folder()).filePath(QStringLiteral("register"));
        QDir().mkpath(folder);
        QImage picture(40, 30, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        picture.save(QDir(folder).filePath(QStringLiteral("p_1.jpg")), "JPG");
        picture.save(QDir(folder).filePath(QStringLiteral("p_2.jpg")), "JPG");
        QStringList row = recordtest::storedRow(auctionId, {"p_1.jpg", "p_2.jpg", ""});
        row[18] = description;
        db.insertRow(row);
        w = std::make_unique<GV000000>(QStringList{db.path()});
        w->show();
        searchAll(*w);
        w->resultList()->selectRow(0);
    }

    QList<Row> rows() const { return storedRows(db.path()); }

    // The items of the list's context menu, opened over the first row, then closed.
    QStringList contextMenuItems() {
        QStringList items;
        QTimer::singleShot(0, [&] {
            if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
                for (QAction* a : menu->actions())
                    if (!a->isSeparator())
                        items << a->text();
                menu->close();
            }
        });
        QTableView* list = w->resultList();
        emit list->customContextMenuRequested(list->visualRect(list->model()->index(0, 1)).center());
        return items;
    }
};

} // namespace

class TestDuplicateRecord : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    // The new window holds the row's fields with an empty auction ID and no pictures; its save
    // adds a second row and leaves the first row and its picture files as they were.
    void copyIsSavedBesideTheRow_data();
    void copyIsSavedBesideTheRow();
    // Closed untouched, the copy asks nothing and stores nothing.
    void untouchedCopyClosesQuietly();
    // In the list's context menu and the tools menu, and only for a selected row of a register
    // the program may write.
    void offersTheCommandWhereItApplies();
};

void TestDuplicateRecord::copyIsSavedBesideTheRow_data() {
    QTest::addColumn<QString>("auctionId");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("typedDescription"); // what the copy's description box shows, if typed
    // A description the service gave stays as it came; one typed by hand is typed again.
    QTest::newRow("service description")
        << "d1"
        << "<p>動作品 <a href=\"http://example.com/\">詳細</a></p>" << QString();
    QTest::newRow("typed description") << "d1"
                                       << "一行目<br>二行目"
                                       << "一行目\n二行目";
    QTest::newRow("row without auction ID") << ""
                                            << ""
                                            << "";
}

void TestDuplicateRecord::copyIsSavedBesideTheRow() {
    QFETCH(QString, auctionId);
    QFETCH(QString, description);
    QFETCH(QString, typedDescription);
    ListedRow l(auctionId, description);
    const QList<Row> before = l.rows();
    const QStringList files = folderState(l.folder);
    QCOMPARE(files.size(), 2);

    QSignalSpy searched(l.w.get(), &GV000000::searchFinished);
    QString title;
    QStringList shown;
    std::array<PictureBox::State, 3> pictures{};
    QString descriptionShown;
    bool descriptionTyped = false;
    const bool saved = saveInRecordWindow(
        [&] { action(*l.w, "duplicateAction")->trigger(); },
        [&](GV010000& window) {
            title = window.windowTitle();
            for (const char* name : {"auctionIdEdit", "titleEdit", "sellerIdEdit", "priceEdit", "feeEdit",
                                     "shippingEdit", "endTimeEdit", "addressEdit"})
                shown << child<QLineEdit>(window, name)->text();
            shown << child<QPlainTextEdit>(window, "otherEdit")->toPlainText();
            for (int n = 0; n < 3; ++n)
                pictures[size_t(n)] =
                    window.findChild<PictureBox*>(QStringLiteral("pictureBox%1").arg(n + 1))->state();
            auto* typed = window.findChild<QPlainTextEdit*>("descriptionEdit");
            descriptionTyped = typed && typed->isVisibleTo(&window);
            descriptionShown = descriptionTyped ? typed->toPlainText() : QString();
            child<QLineEdit>(window, "auctionIdEdit")->setText("copy1");
            child<QLineEdit>(window, "shippingEdit")->setText("800");
        });
    QVERIFY(saved);
    QCOMPARE(title, QStringLiteral("オークション情報手入力（複製）"));
    QCOMPARE(shown, (QStringList{"", QStringLiteral("古いカメラ"), "seller-9", "1200", "216", "500",
                                 "2015/03/08 22:30", QStringLiteral("東京都千代田区1-1"),
                                 QStringLiteral("good deal")}));
    for (const PictureBox::State state : pictures)
        QCOMPARE(state, PictureBox::State::Empty);
    QCOMPARE(descriptionTyped, !typedDescription.isNull());
    QCOMPARE(descriptionShown, typedDescription.isNull() ? QString() : typedDescription);
    // Saved into the row's register, which is open: no dialog, no question.
    QVERIFY(l.dialogs.fileDialogs.isEmpty());
    QCOMPARE(l.dialogs.messages.size(), 1);
    QCOMPARE(l.dialogs.lastMessage().text, QStringLiteral("保存しました。"));

    // The original row and its files as they were; the copy has the typed ID, the changed
    // shipping and its total, and no picture.
    const QList<Row> after = l.rows();
    QCOMPARE(after.size(), 2);
    QVERIFY(after.contains(before.first()));
    QCOMPARE(folderState(l.folder), files);
    Row expected = before.first();
    expected[0] = QByteArray("copy1");
    expected[5] = QByteArray("800");
    expected[6] = QByteArray("2216");
    expected[19] = expected[20] = expected[21] = std::nullopt;
    QVERIFY(after.contains(expected));
    // The list is read again and shows both.
    QVERIFY(QTest::qWaitFor([&] { return searched.count() > 0 && !l.w->isSearching(); }, 10000));
    QCOMPARE(l.w->resultList()->model()->rowCount(), 2);
}

void TestDuplicateRecord::untouchedCopyClosesQuietly() {
    ListedRow l(QStringLiteral("d1"), QStringLiteral("<p>説明</p>"));
    const QList<Row> before = l.rows();
    bool opened = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        if (auto* window = qobject_cast<GV010000*>(QApplication::activeModalWidget())) {
            opened = true;
            window->reject();
        }
    });
    probe.start();
    action(*l.w, "duplicateAction")->trigger();
    QVERIFY(opened);
    QVERIFY(l.dialogs.messages.isEmpty());
    QCOMPARE(l.rows(), before);
}

void TestDuplicateRecord::offersTheCommandWhereItApplies() {
    ListedRow l(QStringLiteral("d1"), QString());
    QAction* duplicate = action(*l.w, "duplicateAction");
    QCOMPARE(duplicate->text(), QStringLiteral("複製(&R)"));
    bool inTools = false;
    for (const QAction* menu : l.w->menuBar()->actions())
        if (menu->menu() && menu->menu()->objectName() == QLatin1String("toolsMenu"))
            inTools = menu->menu()->actions().contains(duplicate);
    QVERIFY(inTools);

    // The context menu lists it beside 編集, and its access key is its own there.
    const QStringList contextItems = l.contextMenuItems();
    QCOMPARE(contextItems.indexOf(QStringLiteral("複製(&R)")),
             contextItems.indexOf(QStringLiteral("編集(&E)")) + 1);
    QSet<QChar> keys;
    for (const QString& text : contextItems)
        keys.insert(text.at(text.indexOf(u'&') + 1));
    QCOMPARE(keys.size(), contextItems.size());

    QVERIFY(duplicate->isEnabled());
    l.w->resultList()->clearSelection();
    l.contextMenuItems();
    QVERIFY(!duplicate->isEnabled());
}

QTEST_MAIN(TestDuplicateRecord)
#include "tst_duplicaterecord.moc"
