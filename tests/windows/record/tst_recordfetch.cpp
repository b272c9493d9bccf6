/*
 * Drives the record window against a local HTTP server: fetching an auction, loading its pictures,
 * saving it into a register and closing while work is running. Each test gets a new server from
 * init(), sets the answers it needs on it and only then fetches, since the window asks for the
 * pictures by itself after the auction. The fetched record is what a first save writes, and from
 * then on the window works on the stored row. RecordingDialogs hands out queued answers to message
 * boxes and file dialogs and keeps what was asked. Results are read from the window, from the
 * server's list of requests and from the files on disk.
 */
#include "RecordWindowSupport.h"
#include "platform/BackgroundWorker.h"
#include "store/DbMNG.h"
#include "store/StoreErrors.h"
#include "support/RecordingOpener.h"
#include "support/TempDatabase.h"
#include "support/TestFiles.h"
#include "support/UnderWine.h"
#include "transfer/TransferLimits.h"
#include "windows/record/DescriptionView.h"
#include "windows/record/PictureBox.h"
#include "windows/record/ServiceTime.h"
#include "windows/settings/GV000400.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QImageReader>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBrowser>

using namespace recordtest;

namespace {
// The message of a failed fetch is this text, the reason, and then kFetchFailedEnd. A test can so
// compare the whole message or just its two ends.
const QString kFetchFailed = QStringLiteral("オークション情報取得中にエラーが発生しました。\n");
const QString kFetchFailedEnd = QStringLiteral("\nオークションIDが無効の可能性もあります。");
// A save given up because a picture could not be downloaded.
const QString kSaveFailed =
    QStringLiteral("画像をダウンロードできなかったため保存を中止しました。もう一度保存してください。\n");
const QString kSaved = QStringLiteral("保存しました。");
// The reason given when an answer arrived but held no auction, whether it was broken XML, an error
// document or some other page.
const QString kNoRecordRead = QStringLiteral("オークション情報を読み取れませんでした。");

// Small enough for a test; the clocks far apart, so the message tells which one stopped it.
const TransferLimits kImageTestLimits{16 * 1024, 20000, 500};

// Image answers past those limits: too long, without end, and a trickle that never idles.
LoopbackAnswer tooLargeImage() {
    // BMP is not compressed, so the size is certain. A PNG of one colour would shrink far below
    // the 16 KB limit and be accepted.
    LoopbackAnswer answer;
    answer.body = imageBytes("BMP", {100, 100}, Qt::red); // some 40 KB
    return answer;
}
LoopbackAnswer endlessImage() {
    // The body has no end, so only the size limit can stop this transfer within the test.
    LoopbackAnswer answer;
    answer.mode = LoopbackAnswer::Mode::Endless;
    return answer;
}
LoopbackAnswer tricklingImage() {
    // A piece every 50 ms keeps the connection active, so a clock for silence does not run out.
    // The picture is valid but is not complete when the 500 ms are over.
    LoopbackAnswer answer;
    answer.mode = LoopbackAnswer::Mode::Trickle;
    answer.body = imageBytes("PNG", {8, 8}, Qt::red);
    answer.trickleIntervalMs = 50;
    return answer;
}

// Paths are relative to the folder and sorted, because the iterator promises no order and the
// tests compare with fixed lists. Hidden files count as well. A folder that does not exist gives
// an empty list, which is how a test can state that nothing was written.
QStringList filesUnder(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

} // namespace

// The tests share only the server pointer, which is replaced for each of them; windows, dialogs
// and databases are local to a test.
class TestRecordFetch : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // Times are shown in Japan's zone (no daylight saving time), whatever the machine's.
        ServiceTime::setDisplayZone(QTimeZone(9 * 3600));
    }
    // Runs before each test and each data row, so routes and the list of requests start out empty.
    // useService() follows, as it needs the server that has just been made.
    void init() {
        server = std::make_unique<LoopbackHttpServer>();
        useService(*server);
    }
    // Runs after a failed test too. The transfer limits are global, so without the reset a test
    // with small limits would spoil the ones after it.
    void cleanup() {
        TransferLimits::resetForTesting();
        server.reset();
    }

    void fetchFailures_data();
    void fetchFailures();
    void missingIdWarningOpensSettings();
    void fetchFillsWindowAndKeepsUserData();
    void unreadableTimesKeepFields_data();
    void unreadableTimesKeepFields();
    void failedFetchDropsRecord();
    void fetchModeSaveEndToEnd();
    void samePictureNamesOfTwoAuctionsStayApart();
    void saveStopsAtImageGap();
    void abortedSaveWritesNothing_data();
    void abortedSaveWritesNothing();
    void unsafeImageNamesFailSave_data();
    void unsafeImageNamesFailSave();
    void failedImageDownloadFailsSave_data();
    void failedImageDownloadFailsSave();
    void secondSaveCorrectsTheSavedRow();
    void answerThatIsNoPictureIsKeptAndTheSaveGoesOn();
    void refusedSaveRemovesOnlyFilesItCreated();
    void closedWindowIgnoresLateCompletion();
    void closingDuringDownloadsAsksFirst_data();
    void closingDuringDownloadsAsksFirst();
    void closingCancelsRunningFetch_data();
    void closingCancelsRunningFetch();
    void pictureBoxStopsAtImageLimits_data();
    void pictureBoxStopsAtImageLimits();
    void descriptionLoadsNothingAndOpensWebLinks();
    void linkWithoutBrowserIsTold();

private:
    // Serves an auction whose images lie at these paths of the server (an empty path leaves a
    // gap) and fetches it.
    void fetchWithImages(GV010000& window, const QStringList& imagePaths, const QString& auctionID = "a100");

    std::unique_ptr<LoopbackHttpServer> server;
};

// The routes for the pictures must be set before this call, since the window starts loading them
// once the auction is there. An empty path stays in the list as an empty address, so a, nothing, c
// gives pictures 1 and 3 and not 1 and 2.
void TestRecordFetch::fetchWithImages(GV010000& window, const QStringList& imagePaths,
                                      const QString& auctionID) {
    Auction auction = sampleAuction(auctionID);
    for (const QString& path : imagePaths)
        auction.images.append(path.isEmpty() ? QString() : server->url(path));
    serve(*server, auction);
    fetch(window, auctionID);
}

// Each row ends in exactly one message and no record. The requested column separates problems
// noticed before anything is sent from those found in the answer.
void TestRecordFetch::fetchFailures_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("textStart"); // empty: the settings' own problem text
    QTest::addColumn<bool>("requested");
    QTest::addColumn<QString>("reason"); // the failure's text in the message; empty: not compared

    const QByteArray message = "<?xml version=\"1.0\"?><Error><Message>no such auction</Message></Error>";
    QTest::newRow("empty ID") << QString() << 200 << message << true << "警告"
                              << "オークションIDを入力してください。" << false << QString();
    // An error document sent with status 200 is treated like an unreadable answer; its own message
    // text is not shown.
    QTest::newRow("service reports an error")
        << "x1" << 200 << message << true << "エラー" << kFetchFailed << true << kNoRecordRead;
    QTest::newRow("not XML") << "x1" << 200 << QByteArray("<<<") << true << "エラー" << kFetchFailed << true
                             << kNoRecordRead;
    // This page is well-formed, so it is the missing auction item that makes it fail and not the
    // parsing.
    QTest::newRow("not an auction item answer")
        << "x1" << 200 << QByteArray("<html><head><title>t</title></head><body>maintenance</body></html>")
        << true << "エラー" << kFetchFailed << true << kNoRecordRead;
    // Only the beginning and the end of the message are compared here, as the row gives no reason.
    QTest::newRow("HTTP error status")
        << "x1" << 500 << QByteArray("oops") << true << "エラー" << kFetchFailed << true << QString();
    // With an error status the service's own text is shown. The line breaks and indents inside it
    // shrink to single blanks, so its two lines come out as one.
    QTest::newRow("error status with the service's reason")
        << "x1" << 403
        << QByteArray(
               "<?xml version=\"1.0\"?><Error><Message>\n  このオークションには\n  アクセスできません。\n"
               "</Message><Code>1</Code></Error>")
        << true << "エラー" << kFetchFailed << true
        << QStringLiteral("サービスがエラーを返しました（HTTP 403 Forbidden）: このオークションには "
                          "アクセスできません。");
    // The auction itself is valid and small; the 16 KB of blanks after it push the answer over the
    // limit. Without the limit this fetch would succeed.
    QTest::newRow("answer too large")
        << "x1" << 200 << sampleAuction("x1").xml() + QByteArray(16 * 1024, ' ') << true << "エラー"
        << kFetchFailed << true << QStringLiteral("サーバーの応答が大きすぎます（上限 16 KB）");
    // The text depends on the settings, so the column stays empty and the test asks
    // Settings::serviceProblem() for it.
    QTest::newRow("no application ID")
        << "x1" << 200 << message << false << "警告" << QString() << false << QString();
}

// Checks the message first and then that the window is usable again: no record, no progress bar,
// and both buttons enabled for another try.
void TestRecordFetch::fetchFailures() {
    QFETCH(QString, auctionID);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(bool, configured);
    QFETCH(QString, caption);
    QFETCH(QString, textStart);
    QFETCH(bool, requested);
    QFETCH(QString, reason);

    // Both clocks stand at 20 seconds, so in the oversized row the size limit is what ends the
    // transfer.
    TransferLimits::setAnswerForTesting({16 * 1024, 20000, 20000});
    server->route(GetAuInfo::REQUEST_PATH, status, "text/xml", body);
    if (!configured)
        Settings::setAppId(QString());
    RecordingDialogs dialogs;
    // The settings' warning offers the settings window; "閉じる" leaves it closed.
    if (!configured)
        dialogs.answerMessages({Msg::Answer::Cancel});
    GV010000 window;
    fetch(window, auctionID);

    QCOMPARE(dialogs.messages.size(), 1);
    const MessageRequest& shown = dialogs.lastMessage();
    QVERIFY2(shown.text.startsWith(textStart.isEmpty() ? Settings::serviceProblem() : textStart),
             qPrintable(shown.text));
    if (textStart == kFetchFailed)
        QVERIFY(shown.text.endsWith(kFetchFailedEnd));
    if (!reason.isEmpty())
        QCOMPARE(shown.text, kFetchFailed + reason + kFetchFailedEnd);
    QCOMPARE(shown.caption, caption);
    QCOMPARE(shown.icon, Msg::Icon::Warning);
    // Only the missing application ID offers a choice, because it can be put right from here; the
    // other failures are just acknowledged.
    QCOMPARE(shown.buttons, configured ? Msg::Buttons::Ok : Msg::Buttons::OkCancel);
    if (!configured)
        QCOMPARE(shown.buttonTexts, (QStringList{"設定を開く…", "閉じる"}));
    QCOMPARE(server->requests().size(), requested ? 1 : 0);
    QVERIFY(!window.getGavelord());
    QVERIFY(child<QPushButton>(window, "fetchButton")->isEnabled());
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    QVERIFY(child<QProgressBar>(window, "progressBar")->isHidden());
}

// Goes from the warning about a missing application ID through the settings window to a fetch that
// works. The first fetch is not repeated by itself; the user has to start it again.
void TestRecordFetch::missingIdWarningOpensSettings() {
    Settings::setAppId(QString());
    serve(*server, sampleAuction("a7"));
    RecordingDialogs dialogs;
    dialogs.answerMessages({Msg::Answer::Ok});
    GV010000 window;
    bool settingsShown = false;
    // The settings window comes up over the record window; the ID typed there is kept by OK.
    dialogs.onMessage = [&](const MessageRequest&) {
        // The settings window opens only after the message has been answered, when this hook has
        // already returned. The timer fires inside the event loop of that modal window, where it
        // can be found and operated.
        QTimer::singleShot(0, &window, [&] {
            auto* settings = qobject_cast<GV000400*>(QApplication::activeModalWidget());
            QVERIFY(settings);
            // A failed QVERIFY in the lambda leaves only the lambda. The flag lets the test itself
            // notice that the window never came up.
            settingsShown = true;
            child<QLineEdit>(*settings, "appIdEdit")->setText(kAppId);
            child<QDialogButtonBox>(*settings, "buttons")->button(QDialogButtonBox::Ok)->click();
        });
    };
    fetch(window, "a7");
    QVERIFY(settingsShown);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(Settings::appId(), kAppId);
    // Nothing was sent on the first try, although the ID was entered while it was still being
    // handled.
    QVERIFY(server->requests().isEmpty());

    // The next try uses the new ID.
    dialogs.onMessage = nullptr;
    // The hook had to be cleared first: the success message would otherwise start another search
    // for a settings window.
    fetch(window, "a7");
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("取得完了！"));
    QCOMPARE(server->requests().size(), 1);
    QCOMPARE(server->requests().first().queryValue("appid"), kAppId);
    QVERIFY(window.getGavelord());
}

// Checks that a fetch fills the fields known to the service and leaves those only the user can
// know, such as the fee, the shipping cost and the postal code.
void TestRecordFetch::fetchFillsWindowAndKeepsUserData() {
    // Blanks at both ends and an ampersand would be lost or would split the query if the ID were
    // trimmed or not encoded.
    Auction auction = sampleAuction(" a&b 1 ");
    auction.images = {server->url("/img/one.png"), server->url("/img/two.jpg")};
    serve(*server, auction);
    server->route("/img/one.png", 200, "image/png", imageBytes("PNG", {40, 30}, Qt::red));
    server->route("/img/two.jpg", 200, "image/jpeg", imageBytes("JPG", {20, 10}, Qt::blue));

    RecordingDialogs dialogs;
    GV010000 window;
    // Runs while the message is up, before fetch() returns; afterwards the window is unlocked and
    // this state could no longer be seen.
    dialogs.onMessage = [&](const MessageRequest&) {
        // While the message is up the window stays locked.
        QVERIFY(!child<QAction>(window, "saveAction")->isEnabled());
        QVERIFY(child<QLabel>(window, "fetchingLabel")->isHidden());
    };
    edit(window, "feeEdit")->setText("216");
    edit(window, "shippingEdit")->setText("500");
    edit(window, "postNumEdit")->setText("100-0001");
    fetch(window, " a&b 1 ");

    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("取得完了！"));
    QCOMPARE(dialogs.lastMessage().caption, QString());
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::None);
    // The ID goes out as typed, blanks and "&" included, as one query value.
    const QList<LoopbackRequest> requests = server->requests();
    // The pictures are requested from the same server, so the request for the auction has to be
    // picked out by its path.
    const auto request = std::find_if(requests.begin(), requests.end(), [](const LoopbackRequest& r) {
        return r.path == GetAuInfo::REQUEST_PATH;
    });
    QVERIFY(request != requests.end());
    QCOMPARE(request->queryValue("auctionID"), QStringLiteral(" a&b 1 "));

    QCOMPARE(text(window, "auctionIdEdit"), QStringLiteral(" a&b 1 "));
    QCOMPARE(text(window, "titleEdit"), QStringLiteral("古いカメラ"));
    QCOMPARE(text(window, "sellerIdEdit"), QStringLiteral("seller-1"));
    QCOMPARE(text(window, "locationEdit"), QStringLiteral("大阪府"));
    QCOMPARE(text(window, "initPriceEdit"), QStringLiteral("100"));
    QCOMPARE(text(window, "bidsEdit"), QStringLiteral("7"));
    QCOMPARE(text(window, "bidOrBuyEdit"), QStringLiteral("5000"));
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("1200"));
    QCOMPARE(text(window, "startTimeEdit"), QStringLiteral("2015/03/01 21:00"));
    // 13:30 in +00:00 is nine hours later, 22:30, in the zone set by initTestCase().
    QCOMPARE(text(window, "endTimeEdit"), QStringLiteral("2015/03/08 22:30")); // from +00:00
    // The fetched price and the two amounts typed before it: 1200 + 216 + 500 = 1916.
    QCOMPARE(total(window), QStringLiteral("1916"));
    // Typed before the fetch, kept by it.
    QCOMPARE(text(window, "feeEdit"), QStringLiteral("216"));
    QCOMPARE(text(window, "postNumEdit"), QStringLiteral("100-0001"));
    QVERIFY(child<QTextBrowser>(window, "descriptionView")->toPlainText().contains(QStringLiteral("動作品")));

    // Pictures are loaded after the fetch has been reported, so their state has to be waited for.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);
    QTRY_COMPARE(box(window, 2)->state(), PictureBox::State::Shown);
    QCOMPARE(box(window, 1)->image().size(), QSize(40, 30));
    QCOMPARE(box(window, 3)->state(), PictureBox::State::Empty);

    QVERIFY(window.getGavelord());
    // The record keeps the ID with its blanks; a trimmed one would be a different key in the
    // register.
    QCOMPARE(window.getGavelord()->getAuctionID(), OptText(" a&b 1 "));
    QVERIFY(child<QProgressBar>(window, "progressBar")->isHidden());
    QVERIFY(child<QPushButton>(window, "fetchButton")->isEnabled());
}

// The kept times are those of the first auction fetched in the same window, and the new ones are
// in 2016, so it is plain which of the two a field shows.
void TestRecordFetch::unreadableTimesKeepFields_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("end");
    QTest::addColumn<QString>("shownStart");
    QTest::addColumn<QString>("shownEnd");

    const QString keptStart = "2015/03/01 21:00";
    const QString keptEnd = "2015/03/08 22:30";
    // The end time could be read, yet both fields stay: without a start time neither is taken
    // over.
    QTest::newRow("start unreadable") << "sometime"
                                      << "2016-01-01T10:00:00+09:00" << keptStart << keptEnd;
    QTest::newRow("start missing") << QString() << "2016-01-01T10:00:00+09:00" << keptStart << keptEnd;
    // The other way round, a readable start is taken and only the end stays. 10:00 at +09:00 is
    // already in the display zone and is shown unchanged.
    QTest::newRow("end unreadable") << "2016-01-01T10:00:00+09:00"
                                    << "31/31/2016"
                                    << "2016/01/01 10:00" << keptEnd;
}

// Fetches two auctions one after the other into one window. An unreadable time in the second does
// not make the fetch fail; it is only logged.
void TestRecordFetch::unreadableTimesKeepFields() {
    QFETCH(QString, start);
    QFETCH(QString, end);
    QFETCH(QString, shownStart);
    QFETCH(QString, shownEnd);

    RecordingDialogs dialogs;
    GV010000 window;
    serve(*server, sampleAuction("t1"));
    fetch(window, "t1");

    Auction second = sampleAuction("t2");
    for (auto& [name, value] : second.fields) {
        if (name == "StartTime")
            value = start;
        if (name == "EndTime")
            value = end;
    }
    // An empty start means that the field is missing from the answer altogether, not that it is
    // sent empty.
    if (start.isEmpty())
        std::erase_if(second.fields, [](const auto& field) { return field.first == "StartTime"; });
    serve(*server, second);
    // This also demands the warning: Qt Test fails a test in which an announced message does not
    // appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("time of the auction"));
    fetch(window, "t2");

    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("取得完了！"));
    QCOMPARE(text(window, "auctionIdEdit"), QStringLiteral("t2"));
    QCOMPARE(text(window, "startTimeEdit"), shownStart);
    QCOMPARE(text(window, "endTimeEdit"), shownEnd);
}

// After a failed fetch the fields may still look complete, so what counts for saving and viewing
// is the record and not the text on the screen.
void TestRecordFetch::failedFetchDropsRecord() {
    RecordingDialogs dialogs;
    GV010000 window;
    serve(*server, sampleAuction("k1"));
    fetch(window, "k1");
    QVERIFY(window.getGavelord());

    // An empty ID drops the fetched record; the fields still show it.
    fetch(window, QString());
    QCOMPARE(text(window, "titleEdit"), QStringLiteral("古いカメラ"));
    QVERIFY(!window.getGavelord());
    // Clears the messages of the two fetches, so the two counted below come from the save and from
    // the image viewer.
    dialogs.clear();
    save(window);
    child<QAction>(window, "imagesAction")->trigger();
    QCOMPARE(dialogs.messages.size(), 2);
    QCOMPARE(dialogs.messages[0].text, QStringLiteral("オークション情報が取得できません。"));
    QCOMPARE(dialogs.messages[0].caption, QStringLiteral("警告"));
    QCOMPARE(dialogs.messages[0].icon, Msg::Icon::Warning);
    QCOMPARE(dialogs.messages[1].text, QStringLiteral("画像がありません。"));
    // The save stopped before asking for a path.
    QVERIFY(dialogs.fileDialogs.isEmpty());
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
}

// Takes a fetched auction through editing and the first save into a register that does not exist
// yet, then compares the dialog, the files and the whole row.
void TestRecordFetch::fetchModeSaveEndToEnd() {
    // A transparent PNG is the harder source, since JPEG has no transparency; it has to come out
    // with its size unchanged.
    server->route("/img/first.png", 200, "image/png", imageBytes("PNG", {64, 48}, QColor(0, 0, 0, 0)));
    server->route("/photos/second.jpg", 200, "image/jpeg", imageBytes("JPG", {32, 16}, Qt::green));
    Auction auction = sampleAuction("s100");
    auction.fields.erase(auction.fields.begin() + 3); // no price: "0" is shown and stored
    auction.images = {server->url("/img/first.png"), server->url("/photos/second.jpg")};
    serve(*server, auction);

    RecordingDialogs dialogs;
    GV010000 window;
    fetch(window, "s100");
    QCOMPARE(text(window, "priceEdit"), QStringLiteral("0"));
    QCOMPARE(text(window, "settlementPriceEdit"), QStringLiteral("0"));

    // Total to be stored: 1200 + 216 + 500 = 1916.
    edit(window, "priceEdit")->setText("1200");
    edit(window, "feeEdit")->setText("216");
    edit(window, "shippingEdit")->setText("500");
    edit(window, "nameEdit")->setText(QStringLiteral("山田 太郎"));
    child<QPlainTextEdit>(window, "otherEdit")->setPlainText("line 1\nline 2; 'quoted' 100%");
    // The record goes under the ID it was fetched with. An ID typed afterwards without a new fetch
    // does not rename it.
    edit(window, "auctionIdEdit")->setText("edited-id"); // not what is stored

    TempDatabase db("new.gvb");
    // Leaves only the path, so the save has to create the file and its table itself.
    QFile::remove(db.path());
    const QString workFolder = QStringLiteral("/data/auctions");
    // The main window's register, gone since: the dialog proposes it, and the save asks nothing
    // further.
    window.setOpenDatabase(workFolder + "/2015.gvb");
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    save(window);

    QCOMPARE(dialogs.fileDialogs.size(), 1);
    const FileDialogRequest& asked = dialogs.fileDialogs.first();
    QCOMPARE(asked.kind, FileDialogRequest::Kind::Save);
    QCOMPARE(asked.title, QStringLiteral("作成するDBの保存先を指定してください"));
    QCOMPARE(asked.filter, QStringLiteral("Gaveloデータベース (*.gvb)"));
    QCOMPARE(asked.initialPath, QStringLiteral("2015.gvb"));
    // As an absolute path of this system ("Z:/data/auctions" under wine).
    QCOMPARE(asked.startFolder, QFileInfo(workFolder + "/2015.gvb").absolutePath());
    // Choosing an existing register adds a record to it and replaces nothing, so a question about
    // overwriting would be misleading.
    QVERIFY(!asked.confirmOverwrite);
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0].text, kSaved);
    QCOMPARE(dialogs.messages[0].icon, Msg::Icon::None);

    // The images as JPEG files in the image folder, named after the record and the picture.
    const QString folder = QDir(db.folder()).filePath("new");
    // Lists everything below the folder, so a leftover temporary file would fail the comparison.
    QCOMPARE(filesUnder(db.folder()), QStringList({"new.gvb", "new/s100_1.jpg", "new/s100_2.jpg"}));
    // Both pictures, one sent as PNG and one as JPEG, must be JPEG files now and keep their sizes.
    for (const auto& [name, size] :
         {std::pair{"s100_1.jpg", QSize(64, 48)}, std::pair{"s100_2.jpg", QSize(32, 16)}}) {
        QImageReader reader(QDir(folder).filePath(name));
        QCOMPARE(reader.format(), QByteArray("jpeg"));
        QCOMPARE(reader.size(), size);
    }

    const auto row = db.row("s100");
    QVERIFY(row);
    // All 22 columns in their stored order. Fields left empty are NULL and not empty texts, and so
    // is the third picture.
    const QList<std::optional<QString>> expected = {
        "s100",
        QStringLiteral("古いカメラ"),
        "seller-1",
        "1200",
        "216",
        "500",
        "1916",
        "100",
        "5000",
        "7",
        "2015/03/01 21:00",
        "2015/03/08 22:30",
        std::nullopt,
        std::nullopt,
        QStringLiteral("山田 太郎"),
        std::nullopt,
        "line 1\nline 2; 'quoted' 100%",
        QStringLiteral("大阪府"),
        QStringLiteral("<p>動作品 <a href=\"http://example.com/more\">詳細</a></p>"),
        "s100_1.jpg",
        "s100_2.jpg",
        std::nullopt};
    QCOMPARE(*row, expected);
    QCOMPARE(db.rowCount(), 1);
    // The window has switched from the proposed register to the chosen one.
    QCOMPARE(window.getDbFilePath(), db.path());
    QCOMPARE(window.getGavelord()->getImageList()->at(0), OptText("s100_1.jpg"));
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    QVERIFY(child<QLabel>(window, "savingLabel")->isHidden());

    // The next save goes into the same row of the file saved into, without a dialog.
    save(window);
    // Still the one dialog of the first save, and one row below: the window now knows its file and
    // its row.
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    QCOMPARE(dialogs.lastMessage().text, kSaved);
    QCOMPARE(db.rowCount(), 1);
}

// Two sellers' pictures both called photo.jpg: each record keeps its own file. The second
// fetch is started by Enter in the ID box.
void TestRecordFetch::samePictureNamesOfTwoAuctionsStayApart() {
    // The two colours tell the pictures apart, although both addresses end in the same file name.
    server->route("/a/photo.jpg", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    server->route("/b/photo.jpg", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::blue));
    RecordingDialogs dialogs;
    TempDatabase db;
    GV010000 window;
    // The second fetch is started with a key press, which needs a window that is really up.
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    fetchWithImages(window, {"/a/photo.jpg"}, "a1");
    // One answer for each save: a newly fetched record asks for its file again, even in a window
    // that has saved before.
    dialogs.answerFileDialogs({db.path(), db.path()});
    save(window);
    QCOMPARE(dialogs.lastMessage().text, kSaved);

    Auction second = sampleAuction("b1");
    second.images = {server->url("/b/photo.jpg")};
    serve(*server, second);
    QLineEdit* id = edit(window, "auctionIdEdit");
    id->setText("b1");
    id->setFocus();
    QTest::keyClick(id, Qt::Key_Return);
    QTRY_COMPARE(text(window, "auctionIdEdit"), QStringLiteral("b1"));
    // The fetch was started by the key and not through fetch(), so the test has to wait for its
    // end itself.
    QTRY_VERIFY(!window.isBusy());
    QCOMPARE(dialogs.lastMessage().text, QStringLiteral("取得完了！"));
    save(window);
    QCOMPARE(dialogs.lastMessage().text, kSaved);

    const QDir folder(QDir(db.folder()).filePath("register"));
    QCOMPARE(filesUnder(folder.path()), QStringList({"a1_1.jpg", "b1_1.jpg"}));
    QCOMPARE(db.row("a1")->at(19), OptText("a1_1.jpg"));
    QCOMPARE(db.row("b1")->at(19), OptText("b1_1.jpg"));
    // JPEG changes colours slightly, so a pixel in the middle is compared with some margin. Had
    // the second save written over the first file, it would be blue.
    const QColor first = QImage(folder.filePath("a1_1.jpg")).pixelColor(4, 4);
    QVERIFY2(first.red() > 200 && first.blue() < 60, qPrintable(first.name()));
}

// A missing picture in the middle does not end the saving of pictures: the first and the third are
// both stored, each with its own position in the name and in the row.
void TestRecordFetch::saveStopsAtImageGap() {
    server->route("/img/a.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    server->route("/img/c.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::blue));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/a.png", "", "/img/c.png"});

    TempDatabase db;
    dialogs.answerFileDialogs({db.path()});
    save(window);

    QCOMPARE(dialogs.lastMessage().text, kSaved);
    // Each picture under a name of its own, whatever the gap before it.
    QCOMPARE(filesUnder(QDir(db.folder()).filePath("register")), QStringList({"a100_1.jpg", "a100_3.jpg"}));
    const auto row = db.row("a100");
    QVERIFY(row);
    // From column 19 on the row holds the three picture names, and the gap is NULL.
    QCOMPARE(row->mid(19), QList<std::optional<QString>>({"a100_1.jpg", std::nullopt, "a100_3.jpg"}));
}

// Two ways of getting no path: the dialog is cancelled, which is the user's choice and brings no
// message, or it is confirmed with an empty path, which is warned about.
void TestRecordFetch::abortedSaveWritesNothing_data() {
    QTest::addColumn<bool>("pathGiven"); // false: the dialog is not confirmed
    QTest::addColumn<QString>("path");   // "%db%": the temporary database file
    QTest::addColumn<QString>("text");   // the one message shown, or empty for none
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::newRow("dialog not confirmed") << false << QString() << QString() << QString() << 0;
    QTest::newRow("no path") << true << QString() << QStringLiteral("DBファイルパスが取得できません。")
                             << QStringLiteral("警告") << int(Msg::Icon::Warning);
}

// The path is settled before any work starts, so a save that ends there must leave no request, no
// file and no folder.
void TestRecordFetch::abortedSaveWritesNothing() {
    QFETCH(bool, pathGiven);
    QFETCH(QString, path);
    QFETCH(QString, text);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    server->route("/img/a.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/a.png"});
    // The box has to finish its own download before the requests are cleared; a late one would
    // look like a download made by the save.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Shown);

    TempDatabase db;
    QFile::remove(db.path());
    path.replace("%db%", db.path());
    dialogs.clear();
    server->clearRequests();
    // No value stands for a dialog that was not confirmed, as opposed to a confirmed empty path.
    dialogs.answerFileDialogs({pathGiven ? std::optional<QString>(path) : std::nullopt});
    dialogs.answerMessages({Msg::Answer::No});
    save(window);

    QCOMPARE(dialogs.messages.size(), text.isEmpty() ? 0 : 1);
    if (!text.isEmpty()) {
        QCOMPARE(dialogs.lastMessage().text, text);
        QCOMPARE(dialogs.lastMessage().caption, caption);
        QCOMPARE(int(dialogs.lastMessage().icon), icon);
    }
    QVERIFY(server->requests().isEmpty()); // nothing downloaded
    QCOMPARE(filesUnder(db.folder()), QStringList());
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    // Stopping at the dialog must release the window just as a finished save does.
    QVERIFY(child<QPushButton>(window, "fetchButton")->isEnabled());
    QVERIFY(child<QProgressBar>(window, "progressBar")->isHidden());
}

// The last part of each address would be harmful or impossible as a file name: it leads to another
// folder, names no file, or holds characters that Windows gives a meaning or forbids.
void TestRecordFetch::unsafeImageNamesFailSave_data() {
    QTest::addColumn<QString>("imagePath");
    QTest::newRow("ends in a slash") << "/img/";
    QTest::newRow("dot dot") << "/img/..";
    QTest::newRow("dot") << "/img/.";
    QTest::newRow("backslashes") << "/img/..\\..\\escape.jpg";
    QTest::newRow("colon") << "/img/C:escape.jpg";
    QTest::newRow("control character") << "/img/a\tb.jpg";
}

// The save may succeed or fail in these cases. The test accepts both and checks that the files on
// disk are exactly those which the outcome explains.
void TestRecordFetch::unsafeImageNamesFailSave() {
    QFETCH(QString, imagePath);
    server->route("/img", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/fine.png", imagePath});

    TempDatabase db;
    QFile::remove(db.path());
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    save(window);

    // The address never names a file: what is written is the record's own names, in its folder.
    QStringList expected{"register.gvb"};
    // Three outcomes are possible: a stored row explains the register and the pictures it names, a
    // register without the row explains only itself, and without a register there must be no file
    // at all.
    if (const auto row = db.row("a100")) {
        for (const auto& name : row->mid(19))
            if (name)
                expected << "register/" + *name;
    } else if (!QFileInfo::exists(db.path())) {
        expected.clear();
    }
    QCOMPARE(filesUnder(db.folder()), expected);
    // Skips the register and holds each picture to a name made from the record's ID and position,
    // here a100_1.jpg or a100_2.jpg. No part of the address may appear in it.
    for (const QString& file : expected.mid(1))
        QVERIFY2(QRegularExpression("^register/a100_[12]\\.jpg$").match(file).hasMatch(), qPrintable(file));
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    QVERIFY(child<QPushButton>(window, "fetchButton")->isEnabled());
}

// The rows cover a plain HTTP error, both ways of going over the size limit and the time limit.
// The reason is compared in full where the program words it itself.
void TestRecordFetch::failedImageDownloadFailsSave_data() {
    QTest::addColumn<LoopbackAnswer>("answer");
    QTest::addColumn<QString>("reason"); // after the address's place "%1"; empty: not compared

    LoopbackAnswer notFound;
    notFound.status = 404;
    notFound.body = "missing";
    QTest::newRow("not found") << notFound << QString();
    QTest::newRow("too large") << tooLargeImage() << QStringLiteral("画像が大きすぎます（上限 16 KB）: %1");
    QTest::newRow("endless") << endlessImage() << QStringLiteral("画像が大きすぎます（上限 16 KB）: %1");
    // The 500 ms of the test limits appear in the message as 0.5 seconds.
    QTest::newRow("trickle past the deadline")
        << tricklingImage()
        << QStringLiteral("画像をダウンロードできません: %1 (サーバーの応答が終わりません（0.5 "
                          "秒でタイムアウトしました）)");
}

// One picture that cannot be downloaded gives up the whole save, so that no row is stored with a
// picture silently missing. The register must not even be created.
void TestRecordFetch::failedImageDownloadFailsSave() {
    QFETCH(LoopbackAnswer, answer);
    QFETCH(QString, reason);
    answer.contentType = "image/jpeg";
    server->route("/img/bad.jpg", answer);
    // Set before the fetch, because the picture box loads under the same limits as the save.
    TransferLimits::setImageForTesting(kImageTestLimits);
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/bad.jpg"});
    // Waits until the window's own attempt has failed, so that it is over when the save begins.
    QTRY_COMPARE(box(window, 1)->state(), PictureBox::State::Failed);

    TempDatabase db;
    QFile::remove(db.path());
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    save(window);

    QVERIFY(dialogs.lastMessage().text.startsWith(kSaveFailed));
    // The message names the address, so the user can tell which picture stopped the save.
    if (!reason.isEmpty())
        QCOMPARE(dialogs.lastMessage().text, kSaveFailed + reason.arg(server->url("/img/bad.jpg")));
    QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Error);
    QVERIFY(!QFile::exists(db.path())); // no store save was started
    QVERIFY(child<QAction>(window, "saveAction")->isEnabled());
    QVERIFY(child<QProgressBar>(window, "progressBar")->isHidden());
    // Wine does not pass a reset from the client on to the server's socket, which stays open.
    if (!runsUnderWine())
        QTRY_COMPARE(server->openConnections(), 0); // the transfer was stopped
}

// A server that answers an image's address with a page: the save is not stopped by it (typing
// the settlement again cannot make it a picture); the bytes are kept as they came, under a name
// that says no picture format was known, and the save's report names them.
void TestRecordFetch::answerThatIsNoPictureIsKeptAndTheSaveGoesOn() {
    // Both the file name and the declared type claim a JPEG; only the bytes show that it is none.
    server->route("/img/page.jpg", 200, "image/jpeg", "<html>sorry</html>");
    server->route("/img/a.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/a.png", "/img/page.jpg"});
    // The box already reports the problem with the words that the save's report repeats.
    QTRY_COMPARE(box(window, 2)->state(), PictureBox::State::Failed);
    QCOMPARE(box(window, 2)->failureText(), QStringLiteral("画像の形式がわからないため表示できません"));

    TempDatabase db;
    QFile::remove(db.path());
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    dialogs.answerMessages({Msg::Answer::Ok});
    save(window);
    // The report is still the one for success, with a line added for each picture kept as it came:
    // its position, its file and the reason.
    QCOMPARE(dialogs.lastMessage().text,
             kSaved +
                 QStringLiteral(
                     "\n次の画像はこのプログラムでは表示できないため、届いたままのファイルで保存しました。"
                     "\n画像2（a100_2.bin）: 画像の形式がわからないため表示できません"));
    const auto row = db.row("a100");
    QVERIFY(row);
    // The good picture beside it is stored as usual; only the other one gets the ending .bin.
    QCOMPARE(row->at(19), OptText(QStringLiteral("a100_1.jpg")));
    QCOMPARE(row->at(20), OptText(QStringLiteral("a100_2.bin")));
    QCOMPARE(readAll(QDir(db.folder()).filePath("register/a100_2.bin")), QByteArray("<html>sorry</html>"));
}

void TestRecordFetch::secondSaveCorrectsTheSavedRow() {
    // A fetched record saved once is the stored row from then on: a correction saved in the same
    // window replaces that row, asks for no file, and downloads nothing again.
    server->route("/img/a.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/a.png"});
    TempDatabase db;
    // Only one path is queued, for the first save; the second is expected not to ask.
    dialogs.answerFileDialogs({db.path()});
    save(window);
    QCOMPARE(dialogs.lastMessage().text, kSaved);
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    // Forgets the downloads of the fetch and the first save, so the check below sees only what the
    // second save requests.
    server->clearRequests();
    edit(window, "telEdit")->setText("03-0000");
    save(window);

    QCOMPARE(dialogs.lastMessage().text, kSaved);
    QCOMPARE(dialogs.fileDialogs.size(), 1);
    QCOMPARE(db.storedRows().size(), 1);
    QCOMPARE(db.row("a100")->at(15), QStringLiteral("03-0000"));
    QCOMPARE(db.row("a100")->at(19), QStringLiteral("a100_1.jpg"));
    QVERIFY(server->requests().isEmpty());
    QCOMPARE(filesUnder(QDir(db.folder()).filePath("register")), QStringList({"a100_1.jpg"}));
    // The saved state is the new starting point, so nothing counts as changed any more.
    QVERIFY(!window.hasUnsavedChanges());
}

void TestRecordFetch::refusedSaveRemovesOnlyFilesItCreated() {
    // The stored row names one picture the fetched auction has too, under the same name.
    TempDatabase db;
    db.createTable();
    // The register already has a row with the ID that is about to be fetched, and its folder holds
    // one file named by that row and one that no row names.
    db.insertRow(storedRow("a100", {"kept.png"}));
    const QString folder = QDir(db.folder()).filePath("register");
    writeFile(QDir(folder).filePath("kept.png"), imageBytes("JPG", {4, 4}, Qt::white));
    writeFile(QDir(folder).filePath("other.jpg"), imageBytes("JPG", {4, 4}, Qt::black));
    server->route("/img/kept.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::red));
    server->route("/img/new.png", 200, "image/png", imageBytes("PNG", {8, 8}, Qt::blue));
    RecordingDialogs dialogs;
    GV010000 window;
    fetchWithImages(window, {"/img/kept.png", "/img/new.png"});
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    save(window);

    // A freshly fetched record may not replace a stored row with the same ID, unlike a record
    // opened from the register or already saved by this window.
    QVERIFY2(dialogs.lastMessage().text.startsWith(StoreErrors::auctionIdTaken("a100")),
             qPrintable(dialogs.lastMessage().text));
    // The pictures of the refused save are gone, while both older files are still there, including
    // the one that no row refers to.
    QCOMPARE(filesUnder(folder), QStringList({"kept.png", "other.jpg"}));
    QCOMPARE(db.row("a100")->at(19), std::optional<QString>("kept.png"));
    QCOMPARE(db.rowCount(), 1);
}

// Closes the window with a fetch under way and lets the fetch end afterwards. The completion must
// neither show a message nor fill the fields of a window the user has left.
void TestRecordFetch::closedWindowIgnoresLateCompletion() {
    serve(*server, sampleAuction("late"));
    RecordingDialogs dialogs;
    GV010000 window;
    window.show();
    edit(window, "auctionIdEdit")->setText("late");
    // Clicks the button directly, because fetch() would wait for the end and there would be
    // nothing left to interrupt.
    child<QPushButton>(window, "fetchButton")->click();
    auto* worker = window.findChild<BackgroundWorker*>();
    QVERIFY(worker);
    // Listens before the window is closed, so that the end of the work cannot be missed.
    QSignalSpy completed(worker, &BackgroundWorker::runWorkerCompleted);
    window.close();
    QVERIFY(completed.wait());
    QVERIFY(dialogs.messages.isEmpty());
    QCOMPARE(text(window, "titleEdit"), QString());
}

// The answer and the arrival of the pictures vary separately: the question may be answered while
// the downloads are still running or after they have ended behind it.
void TestRecordFetch::closingDuringDownloadsAsksFirst_data() {
    QTest::addColumn<bool>("stop");
    QTest::addColumn<bool>("imagesArriveMeanwhile");
    QTest::newRow("stop") << true << false;
    QTest::newRow("go on") << false << false;
    QTest::newRow("stop, images arrived meanwhile") << true << true;
    QTest::newRow("go on, images arrived meanwhile") << false << true;
}

// Closing during a save asks whether to stop it. A yes closes the window and leaves no register; a
// no keeps the window and lets the save go on.
void TestRecordFetch::closingDuringDownloadsAsksFirst() {
    QFETCH(bool, stop);
    QFETCH(bool, imagesArriveMeanwhile);
    LoopbackAnswer image{200, "image/png", imageBytes("PNG", {8, 8}, Qt::red), {}};
    // The whole picture in one step, a moment after the request; or never.
    image.mode = imagesArriveMeanwhile ? LoopbackAnswer::Mode::Trickle : LoopbackAnswer::Mode::NeverAnswer;
    image.trickleBytes = int(image.body.size());
    image.trickleIntervalMs = 300;
    server->route("/img/slow.jpg", image);
    RecordingDialogs dialogs;
    GV010000 window;
    window.show();
    fetchWithImages(window, {"/img/slow.jpg"});
    TempDatabase db;
    QFile::remove(db.path());
    const QString imageFile = QDir(db.folder()).filePath("register/a100_1.jpg");
    dialogs.clear();
    dialogs.answerFileDialogs({db.path()});
    // The question is whether to stop, so Yes ends the save and No continues it.
    dialogs.answerMessages({stop ? Msg::Answer::Yes : Msg::Answer::No});
    // Called while the question is up. Waiting here for the picture file keeps events running, so
    // the download ends before the answer is given.
    dialogs.onMessage = [&](const MessageRequest& asked) {
        // The downloads go on behind the question.
        if (imagesArriveMeanwhile && asked.text.startsWith(QStringLiteral("保存中")))
            QTRY_VERIFY(QFile::exists(imageFile));
    };
    // Starts the save without save(), which would wait for its end.
    child<QAction>(window, "saveAction")->trigger();
    QTRY_COMPARE(server->requests().last().path, QStringLiteral("/img/slow.jpg"));
    QVERIFY(window.isBusy());
    QVERIFY(!child<QAction>(window, "saveAction")->isEnabled());

    window.close();
    // Only the question so far. Even if the downloads ended behind it, the save has held back its
    // next step until the answer.
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.messages[0],
             (MessageRequest{QStringLiteral("保存中です。中止しますか？"), QStringLiteral("確認"),
                             Msg::Buttons::YesNo, Msg::Icon::Question}));
    QCOMPARE(window.isVisible(), !stop);
    if (stop) {
        // Handles whatever was still queued, so a completion that ignored the answer would create
        // the file or show a message now.
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(db.path()));
        QCOMPARE(dialogs.messages.size(), 1);
    } else if (imagesArriveMeanwhile) {
        // The save went on where the downloads ended.
        QTRY_VERIFY(!window.isBusy());
        QCOMPARE(dialogs.lastMessage().text, kSaved);
        QVERIFY(db.row("a100"));
    } else {
        // The picture never arrives, so the save is still waiting; it ends with the window when
        // the test returns.
        QVERIFY(window.isBusy());
        QVERIFY(!QFile::exists(db.path()));
    }
}

void TestRecordFetch::closingCancelsRunningFetch_data() {
    QTest::addColumn<bool>("destroy"); // the program ends: the window goes without closing
    QTest::newRow("window closed") << false;
    QTest::newRow("window destroyed") << true;
}

// Both ways of losing the window must cancel the transfer and let go of the connection without a
// message.
void TestRecordFetch::closingCancelsRunningFetch() {
    QFETCH(bool, destroy);
    // Silent for far longer than the test waits: only a cancel ends the transfer in time.
    LoopbackAnswer silent;
    silent.mode = LoopbackAnswer::Mode::NeverAnswer;
    server->route(GetAuInfo::REQUEST_PATH, silent);
    RecordingDialogs dialogs;
    // Held by pointer so that one row can destroy the window in the middle of the test.
    auto window = std::make_unique<GV010000>();
    window->show();
    edit(*window, "auctionIdEdit")->setText("slow");
    child<QPushButton>(*window, "fetchButton")->click();
    // Waits until the request has reached the server; a cancel before that would not show that a
    // running transfer is stopped.
    QTRY_COMPARE(server->openConnections(), 1);
    auto* worker = window->findChild<BackgroundWorker*>();
    QVERIFY(worker);
    QSignalSpy completed(worker, &BackgroundWorker::runWorkerCompleted);

    if (destroy) {
        // The worker belongs to the window and goes with it, so no completion can be waited for;
        // the closed connection is the only proof.
        window.reset();
    } else {
        window->close();
        QVERIFY(completed.wait());
        // The first argument of the signal is the result, and it must say cancelled and not
        // failed, since a failure would be a reason for a message.
        QVERIFY(completed.first().first().value<WorkResult>().isCancelled());
    }
    QTRY_COMPARE(server->openConnections(), 0);
    QVERIFY(dialogs.messages.isEmpty());
}

// The same answers as for a failed save, seen by the picture box: it words the reasons without the
// address. The last row is a small picture that must still load, so the limits do not stop
// everything.
void TestRecordFetch::pictureBoxStopsAtImageLimits_data() {
    QTest::addColumn<LoopbackAnswer>("answer");
    QTest::addColumn<QString>("failureText");

    QTest::newRow("too large") << tooLargeImage() << QStringLiteral("画像が大きすぎます（上限 16 KB）");
    QTest::newRow("endless") << endlessImage() << QStringLiteral("画像が大きすぎます（上限 16 KB）");
    QTest::newRow("trickle past the deadline")
        << tricklingImage() << QStringLiteral("画像を表示できません（タイムアウトしました）");
    LoopbackAnswer fits;
    fits.body = imageBytes("PNG", {30, 20}, Qt::blue);
    QTest::newRow("within the limits") << fits << QString();
}

// Tests the box alone, without a record window. An empty failure text in the data means that the
// picture is expected to be shown.
void TestRecordFetch::pictureBoxStopsAtImageLimits() {
    QFETCH(LoopbackAnswer, answer);
    QFETCH(QString, failureText);
    answer.contentType = "image/png";
    server->route("/img/p.png", answer);
    TransferLimits::setImageForTesting(kImageTestLimits);
    PictureBox picture;
    picture.resize(200, 100);
    picture.show();
    // Set up before the load starts, so that even a quick end is counted.
    QSignalSpy finished(&picture, &PictureBox::loadFinished);
    picture.loadAddress(QUrl(server->url("/img/p.png")));
    // 15 seconds is less than the 20-second clock in the test limits, so a transfer stopped only
    // by that one would fail here.
    QVERIFY(finished.wait(15000));

    QCOMPARE(picture.state(), failureText.isEmpty() ? PictureBox::State::Shown : PictureBox::State::Failed);
    QCOMPARE(picture.failureText(), failureText);
    // Wine does not pass a reset from the client on to the server's socket, which stays open.
    if (!runsUnderWine())
        QTRY_COMPARE(server->openConnections(), 0);
}

void TestRecordFetch::descriptionLoadsNothingAndOpensWebLinks() {
    // A description from the web may point at local files; the view reads none of them.
    QTemporaryDir local;
    const QString picture = QDir(local.path()).filePath("local.png");
    // The file has to exist, since otherwise an empty result would prove nothing about the view
    // refusing to read it.
    QVERIFY(QImage(QSize(5, 5), QImage::Format_RGB32).save(picture));
    const QUrl pictureUrl = QUrl::fromLocalFile(picture);
    Auction auction = sampleAuction("d1");
    // Refers to the same file twice, once as a file address and once as a bare path, because the
    // two reach the view in different forms.
    for (auto& [name, value] : auction.fields)
        if (name == "Description")
            value = QStringLiteral("<img src=\"%1\"><img src=\"%2\"><a href=\"x\">x</a>")
                        .arg(pictureUrl.toString(), picture);
    serve(*server, auction);
    RecordingOpener browser;
    RecordingDialogs dialogs;
    GV010000 window;
    window.show();
    fetch(window, "d1");
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    auto* view = child<QTextBrowser>(window, "descriptionView");
    QVERIFY(view->grab().width() > 0); // laid out and drawn: every resource was asked for
    QVERIFY(view->loadResource(QTextDocument::ImageResource, pictureUrl).isNull());
    QVERIFY(view->loadResource(QTextDocument::ImageResource, QUrl(picture)).isNull());

    dialogs.clear();
    // The signal is sent by hand in place of a click. The web address goes to the browser; the
    // file address is dropped without a message.
    emit view->anchorClicked(QUrl("https://example.com/item"));
    emit view->anchorClicked(QUrl("file:///bin/sh"));
    QCOMPARE(browser.opened, QList<QUrl>{QUrl("https://example.com/item")});
    QVERIFY(dialogs.messages.isEmpty());
    QVERIFY(view->source().isEmpty()); // the view itself went nowhere
}

// If the browser does not start, the user is given the address to open by hand. A link that is
// refused anyway brings no message, so two links make only one.
void TestRecordFetch::linkWithoutBrowserIsTold() {
    RecordingOpener browser;
    // Makes the replaced opener report that no browser could be started.
    browser.starts = false;
    RecordingDialogs dialogs;
    DescriptionView view;
    emit view.anchorClicked(QUrl("https://example.com/item?id=1"));
    emit view.anchorClicked(QUrl("file:///bin/sh")); // never opened, so nothing to tell
    QCOMPARE(dialogs.messages.size(), 1);
    QCOMPARE(dialogs.lastMessage(),
             (MessageRequest{QStringLiteral("ブラウザを起動できませんでした。\n"
                                            "https://example.com/item?id=1"),
                             QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning}));
}

QTEST_MAIN(TestRecordFetch)
#include "tst_recordfetch.moc"
