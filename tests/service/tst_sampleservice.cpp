/*
 * Starts the sample service as a child process, learns its address from the first line it prints,
 * and checks its answers over HTTP. initTestCase has to fill baseUrl before the other tests run,
 * since they build their addresses from it. Lookups of items go through GetAuInfo, while download
 * makes plain requests where the HTTP status or the raw bytes matter. sampleItems joins the two:
 * it takes image addresses from the client's record and fetches them with download.
 */
#include "service/GetAuInfo.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QtTest>

namespace {

// 64 characters long: 14 up to the second dash, 10 digits, 26 small letters and the 14 capitals A
// to N.
const QString kAppId = QStringLiteral("sample-app.id-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");

// status stays 0 when no HTTP answer came, because the missing attribute converts to 0.
struct Download {
    int status = 0;
    QByteArray contentType;
    QByteArray body;
};

// Blocks until the reply has finished, by running a local event loop. The reply is declared after
// the manager and so is destroyed before it.
Download download(const QString& url) {
    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(url))));
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Entering the loop after finished was already emitted would wait for a quit that never comes.
    if (!reply->isFinished())
        loop.exec();
    return {reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
            reply->header(QNetworkRequest::ContentTypeHeader).toByteArray(), reply->readAll()};
}

// The image format by the file's own signature, whatever the address says.
QByteArray signatureOf(const QByteArray& data) {
    // The names returned double as MIME subtypes: sampleItems puts "image/" before them to get the
    // expected content type.
    if (data.startsWith("\xFF\xD8\xFF"))
        return "jpeg";
    if (data.startsWith("\x89PNG\r\n\x1A\n"))
        return "png";
    if (data.startsWith("GIF87a") || data.startsWith("GIF89a"))
        return "gif";
    return "unknown";
}

} // namespace

// The sample service as a user runs it: its own process on a loopback port, fetched from with
// the program's client.
class TestSampleService : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void sampleItems_data();
    void sampleItems();
    void unknownAuctionIsMessage_data();
    void unknownAuctionIsMessage();
    void malformedAppIdRefused();
    void otherPathsNotFound();

private:
    // One process serves all the tests; it is started in initTestCase and stopped in
    // cleanupTestCase.
    QProcess service;
    QString baseUrl;
};

void TestSampleService::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    service.setProgram(QStringLiteral(GAVELO_SAMPLE_SERVICE));
    service.setArguments({QStringLiteral("0")});
    service.start();
    QVERIFY2(service.waitForStarted(), qPrintable(service.errorString()));
    // A read may bring only part of a line, so this waits until a whole one is there. The 30
    // seconds apply to each wait, and a failed QVERIFY2 returns from the function, which also ends
    // the loop.
    while (!service.canReadLine())
        QVERIFY2(service.waitForReadyRead(30000), "the sample service told no address");
    const QString first = QString::fromUtf8(service.readLine()).trimmed();
    QVERIFY2(first.startsWith(QStringLiteral("listening on http://127.0.0.1:")), qPrintable(first));
    baseUrl = first.mid(QStringLiteral("listening on ").size());
}

void TestSampleService::cleanupTestCase() {
    service.kill();
    // Waits for the killed process to end, so that the QProcess is not destroyed while it still
    // runs.
    service.waitForFinished();
}

void TestSampleService::sampleItems_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("seller");
    QTest::addColumn<OptText>("price");
    QTest::addColumn<OptText>("bidorbuy");
    // In the order of the record's image places; a list shorter than three means the remaining
    // places must be empty.
    QTest::addColumn<QByteArrayList>("imageFormats");

    QTest::newRow("three images") << "s100000001"
                                  << QStringLiteral("手巻き腕時計 アンティーク 1960年代 稼働品")
                                  << "tokei_kobo" << OptText("12800") << OptText("30000")
                                  << QByteArrayList{"jpeg", "png", "gif"};
    QTest::newRow("one image, no buy-it-now")
        << "s100000002" << QStringLiteral("文庫本 まとめて 30冊 ミステリー中心") << "hondana-2015"
        << OptText("1500") << OptText() << QByteArrayList{"jpeg"};
    QTest::newRow("two images") << "s100000003"
                                << QStringLiteral(
                                       "レンジファインダー フィルムカメラ 50mm レンズ付き ジャンク")
                                << "camera_ya" << OptText("3000") << OptText("8000")
                                << QByteArrayList{"png", "gif"};
}

void TestSampleService::sampleItems() {
    QFETCH(QString, auctionID);
    QFETCH(QString, title);
    QFETCH(QString, seller);
    QFETCH(OptText, price);
    QFETCH(OptText, bidorbuy);
    QFETCH(QByteArrayList, imageFormats);

    GetAuInfo client(baseUrl, kAppId);
    // QVERIFY returns on failure, so the record is dereferenced only after a successful fetch.
    QVERIFY(client.getAuction(auctionID));
    const Gavelord& record = *client.getGavelord();
    QCOMPARE(record.getAuctionID(), OptText(auctionID));
    QCOMPARE(record.getTitle(), OptText(title));
    QCOMPARE(record.getId(), OptText(seller));
    QCOMPARE(record.getPrice(), price);
    QCOMPARE(record.getBidorbuy(), bidorbuy);
    QVERIFY(record.getEndtime()->endsWith(QStringLiteral("+09:00")));
    QVERIFY(record.getDescription()->startsWith(QLatin1Char('<')));
    QVERIFY(record.getLocation());

    // Each address the answer gives serves an image of the format its name promises.
    const ImageList images = *record.getImageList();
    for (int i = 0; i < 3; ++i) {
        // With one image expected, places 1 and 2 must hold nothing.
        if (i >= imageFormats.size()) {
            QCOMPARE(images[i], std::nullopt);
            continue;
        }
        QVERIFY(images[i] && images[i]->startsWith(baseUrl));
        const Download image = download(*images[i]);
        QCOMPARE(image.status, 200);
        QCOMPARE(signatureOf(image.body), imageFormats[i]);
        QCOMPARE(image.contentType, QByteArray("image/") + imageFormats[i]);
    }
}

void TestSampleService::unknownAuctionIsMessage_data() {
    QTest::addColumn<QString>("auctionID");
    QTest::newRow("unknown") << "s999999999";
    QTest::newRow("blanks") << "   ";
    // Put into the query unescaped, this would add a second auctionID naming an existing item, and
    // the lookup could succeed.
    QTest::newRow("markup and delimiters") << QStringLiteral("</Message>&auctionID=s100000001 ＃");
    QTest::newRow("path characters") << "../items/s100000001";
}

void TestSampleService::unknownAuctionIsMessage() {
    QFETCH(QString, auctionID);
    GetAuInfo client(baseUrl, kAppId);
    QVERIFY(!client.getAuction(auctionID));
}

// The item asked for exists, so only the five-character appid can be the cause of the 400.
void TestSampleService::malformedAppIdRefused() {
    // Past the client's own check: the service tells a bad ID with an error status.
    const Download answer = download(baseUrl + QStringLiteral("/AuctionWebService/V2/auctionItem?appid=short"
                                                              "&auctionID=s100000001"));
    QCOMPARE(answer.status, 400);
    QVERIFY(answer.body.contains("<Message>"));
}

void TestSampleService::otherPathsNotFound() {
    QCOMPARE(download(baseUrl + QStringLiteral("/images/missing.jpg")).status, 404);
    // Decoded, the path reads /images/../items/s100000001.xml, which leads out of the images and
    // must not be followed.
    QCOMPARE(download(baseUrl + QStringLiteral("/images/%2E%2E/items/s100000001.xml")).status, 404);
    QCOMPARE(download(baseUrl + QStringLiteral("/AuctionWebService/V2/other")).status, 404);
}

// The network classes need an application object; this main supplies a QCoreApplication, which
// works without a display.
QTEST_GUILESS_MAIN(TestSampleService)
#include "tst_sampleservice.moc"
