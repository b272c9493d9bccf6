/*
 * Drives GetAuInfo against an HTTP server on the loopback interface and checks the request it
 * sends, the record it reads and the errors it raises. A call to getAuction ends in one of three
 * ways: true with a record, false (message answer, unreadable answer, no ID, cancelled), or a
 * thrown ServiceError. A test sets a route on the shared server, builds a fresh client and then
 * looks at the return value, getGavelord and, where it matters, the captured log. Most tests are
 * tables of rows, and resultSet wraps a row's elements into a full document. The application ID
 * must not turn up in messages or in the trace, which several tests check.
 */
#include "platform/BackgroundWorker.h"
#include "service/AuctionItemAnswer.h"
#include "service/GetAuInfo.h"
#include "support/LoopbackHttpServer.h"
#include "support/UnderWine.h"

#include <QMutex>
#include <QSignalSpy>
#include <QtTest>

#include <functional>

namespace {

// Holds only letters, digits, "-" and ".", which need no percent-encoding, so the raw query can be
// compared with it as it stands.
const QString kAppId = QStringLiteral("Secret-App.Id-0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMN");

// Every message written while it lives, from any thread and any category.
class LogCapture {
public:
    LogCapture() {
        // Set before the handler is installed, because a message may arrive at once and the
        // handler goes through this pointer. A lambda without captures is needed for a plain
        // function pointer, hence the static. One capture at a time: a second one would take over
        // the pointer and clear it when it ends.
        s_self = this;
        previous_ =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
                // Messages can come from several threads, so the list is written and read under
                // the lock.
                QMutexLocker lock(&s_self->mutex_);
                s_self->lines_.append({QString::fromLatin1(context.category), text});
            });
    }
    ~LogCapture() {
        // The old handler goes back first; with the pointer cleared before that, a late message
        // would be handled through null.
        qInstallMessageHandler(previous_);
        s_self = nullptr;
    }
    // Without a category it returns the lines of all categories, Qt's own included.
    QStringList lines(const QString& category = {}) const {
        QMutexLocker lock(&mutex_);
        QStringList out;
        for (const auto& [cat, text] : lines_)
            if (category.isEmpty() || cat == category)
                out.append(text);
        return out;
    }

private:
    static inline LogCapture* s_self = nullptr;
    // Mutable so that the const reader can lock it.
    mutable QMutex mutex_;
    QList<QPair<QString, QString>> lines_;
    QtMessageHandler previous_;
};

// The children go in unescaped, between the opening and closing Result tags. A row can therefore
// pass broken markup, or close the Result and open a second one, as "</Result><Result>..." does.
// Levels in the row names count from 0 at the document element, so these children stand at level
// 2.
QByteArray resultSet(const QByteArray& resultChildren) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ResultSet xmlns=\"urn:gavelo:sample:auctionItem\" totalResultsAvailable=\"1\">"
           "<Result>" +
           resultChildren + "</Result></ResultSet>";
}

using Field = std::function<OptText(const Gavelord&)>;

// Lets a data row choose a getter by text. A name not in the table gives an empty function, and
// calling that throws std::bad_function_call, so a new row may need a new entry here. The image
// entries give no value when the record has no image list.
Field fieldNamed(const QString& name) {
    static const QHash<QString, Field> fields{
        {"AuctionID", &Gavelord::getAuctionID},
        {"Title", &Gavelord::getTitle},
        {"Id", &Gavelord::getId},
        {"Location", &Gavelord::getLocation},
        {"Initprice", &Gavelord::getInitprice},
        {"Price", &Gavelord::getPrice},
        {"Bids", &Gavelord::getBids},
        {"Starttime", &Gavelord::getStarttime},
        {"Endtime", &Gavelord::getEndtime},
        {"Bidorbuy", &Gavelord::getBidorbuy},
        {"Description", &Gavelord::getDescription},
        {"Image1", [](const Gavelord& r) { return r.getImageList() ? (*r.getImageList())[0] : OptText(); }},
        {"Image3", [](const Gavelord& r) { return r.getImageList() ? (*r.getImageList())[2] : OptText(); }},
    };
    return fields.value(name);
}

} // namespace

class TestGetAuInfo : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        // Keeps QStandardPaths away from the user's own files.
        QStandardPaths::setTestModeEnabled(true);
        QCOMPARE(kAppId.size(), 64);
    }
    // Qt Test calls this before every data row, so a count of requests covers that row alone.
    // Routes are not touched here.
    void init() { server.clearRequests(); }

    void requestAddress_data();
    void requestAddress();
    void noAuctionIdMakesNoRequest();
    void wholeAnswer();
    void answerTable_data();
    void answerTable();
    void messageAnswer_data();
    void messageAnswer();
    void unreadableAnswer_data();
    void unreadableAnswer();
    void notAnItemAnswer_data();
    void notAnItemAnswer();
    void limitsOfTheAnswer_data();
    void limitsOfTheAnswer();
    void errorDocument_data();
    void errorDocument();
    void cancelStopsTheRequest();
    void failedExchange_data();
    void failedExchange();
    void settingsThatCannotRequest_data();
    void settingsThatCannotRequest();
    void runsOnWorkerThread();

private:
    // The answer gives no record, and one line of the trace (without the ID) says why.
    void expectNoRecord() {
        // Starts before the client is built, so nothing the client logs is missed. A failed check
        // leaves only this helper, not the calling test, which is why callers have it as their
        // last statement.
        LogCapture log;
        GetAuInfo client(server.baseUrl(), kAppId);
        QVERIFY(!client.getAuction(QStringLiteral("x1")));
        // Unlike an answer with a message, which leaves a partly filled record behind a false
        // result.
        QVERIFY(!client.getGavelord());
        const QStringList trace = log.lines(QStringLiteral("gavelo.trace"));
        // Also guards the calls to first() below, which need a list that is not empty.
        QCOMPARE(trace.size(), 1);
        QVERIFY(!trace.first().contains(kAppId));
        QVERIFY(!trace.first().contains(QStringLiteral("appid")));
    }

    // Puts the answer on the path the client asks for. Only body and mode are set; everything else
    // keeps the defaults of LoopbackAnswer.
    void serveItem(const QByteArray& body, LoopbackAnswer::Mode mode = LoopbackAnswer::Mode::Complete) {
        LoopbackAnswer answer;
        answer.body = body;
        answer.mode = mode;
        server.route(GetAuInfo::REQUEST_PATH, answer);
    }

    // Lives as long as the test object, so a route stays in force until a later test sets another
    // one on the same path.
    LoopbackHttpServer server;
};

void TestGetAuInfo::requestAddress_data() {
    QTest::addColumn<QString>("baseSuffix");
    QTest::addColumn<QString>("auctionID");
    QTest::newRow("plain") << ""
                           << "x123456789";
    // The whole text has to arrive as one value. Left unescaped, "#" would end the query, and
    // "&appid=evil" would add a second application ID.
    QTest::newRow("query delimiters") << ""
                                      << "a&b=c#d+e f&appid=evil";
    // "%41" must arrive as those three characters and not as "A", so the percent sign itself has
    // to be encoded.
    QTest::newRow("japanese and percent") << "" << QStringLiteral("日本語 テスト%41");
    // Blanks count as an ID: the request is made and they arrive untrimmed. Only a missing ID
    // keeps the client from asking.
    QTest::newRow("blanks only") << ""
                                 << "   ";
    // The path compared below must be the same as without the slash, with no doubled "/".
    QTest::newRow("base with trailing slash") << "/"
                                              << "x1";
}

void TestGetAuInfo::requestAddress() {
    QFETCH(QString, baseSuffix);
    QFETCH(QString, auctionID);
    // The answer carries the ID "x" whatever was asked for, and getAuction still returns true: the
    // two IDs need not match.
    serveItem(resultSet("<AuctionID>x</AuctionID>"));

    GetAuInfo client(server.baseUrl() + baseSuffix, kAppId);
    QVERIFY(client.getAuction(auctionID));

    const QList<LoopbackRequest> requests = server.requests();
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(requests.size(), 1);
    const LoopbackRequest& request = requests.first();
    QCOMPARE(request.method, QByteArray("GET"));
    QCOMPARE(request.path, GetAuInfo::REQUEST_PATH);
    // Exactly two items, so nothing in the auction ID has split off into a parameter of its own.
    QCOMPARE(request.queryItems.size(), 2);
    QCOMPARE(request.queryItems[0].first, QStringLiteral("appid"));
    QCOMPARE(request.queryItems[0].second, kAppId);
    QCOMPARE(request.queryItems[1].first, QStringLiteral("auctionID"));
    // Compared in decoded form, while the checks below look at the query as it was sent.
    QCOMPARE(request.queryItems[1].second, auctionID);
    // A "+" or a blank in the raw query would read as a blank at many services.
    QVERIFY(request.rawQuery.startsWith("appid=" + kAppId.toLatin1() + "&auctionID="));
    // The plus sign in "d+e f" therefore has to travel as %2B and the blank as %20.
    QVERIFY(!request.rawQuery.contains('+'));
    QVERIFY(!request.rawQuery.contains(' '));
}

// A missing ID ends in false and not in an exception, and it is caught before anything goes over
// the network.
void TestGetAuInfo::noAuctionIdMakesNoRequest() {
    GetAuInfo client(server.baseUrl(), kAppId);
    QVERIFY(!client.getAuction(std::nullopt));
    QVERIFY(!client.getGavelord());
    QVERIFY(server.requests().isEmpty());
}

// Reads one full answer and checks every kind of conversion together. Prices lose their decimals
// (1000.00 becomes 1000), while the bid count and the times stay as sent. "&amp;" becomes "&", and
// the HTML inside CDATA is kept with its tags. The seller's ID is picked from beside a nested
// Rating element that has no field to go to.
void TestGetAuInfo::wholeAnswer() {
    // The shape of a real answer: seller and images one level deeper, image attributes, an
    // escaped HTML description, and no third image.
    serveItem(resultSet("<AuctionID>b1234567</AuctionID><Title>カメラ &amp; レンズ</Title>"
                        "<Seller><Id>seller_01</Id><Rating><Point>12</Point></Rating></Seller>"
                        "<Img><Image1 width=\"600\" height=\"450\">http://127.0.0.1/img/b1.jpg</Image1>"
                        "<Image2 width=\"600\" height=\"450\">http://127.0.0.1/img/b2.png</Image2></Img>"
                        "<Initprice>1000.00</Initprice><Price>1500.00</Price><Bids>3</Bids>"
                        "<StartTime>2015-01-02T21:00:00+09:00</StartTime>"
                        "<EndTime>2015-01-09T22:30:00+09:00</EndTime><Bidorbuy>3000.00</Bidorbuy>"
                        "<Description><![CDATA[<p>美品です。<br>即決歓迎</p>]]></Description>"
                        "<Location>東京都</Location>"));

    GetAuInfo client(server.baseUrl(), kAppId);
    QVERIFY(client.getAuction(QStringLiteral("b1234567")));
    const Gavelord& r = *client.getGavelord();
    QCOMPARE(r.getAuctionID(), OptText("b1234567"));
    QCOMPARE(r.getTitle(), OptText(QStringLiteral("カメラ & レンズ")));
    QCOMPARE(r.getId(), OptText("seller_01"));
    QCOMPARE(r.getInitprice(), OptText("1000"));
    QCOMPARE(r.getPrice(), OptText("1500"));
    QCOMPARE(r.getBids(), OptText("3"));
    QCOMPARE(r.getStarttime(), OptText("2015-01-02T21:00:00+09:00"));
    QCOMPARE(r.getEndtime(), OptText("2015-01-09T22:30:00+09:00"));
    QCOMPARE(r.getBidorbuy(), OptText("3000"));
    QCOMPARE(r.getDescription(), OptText(QStringLiteral("<p>美品です。<br>即決歓迎</p>")));
    QCOMPARE(r.getLocation(), OptText(QStringLiteral("東京都")));
    QVERIFY(r.getImageList());
    const ImageList images = *r.getImageList();
    QCOMPARE(images[0], OptText("http://127.0.0.1/img/b1.jpg"));
    QCOMPARE(images[1], OptText("http://127.0.0.1/img/b2.png"));
    // A missing picture is an empty place in the list, so the other pictures keep their positions.
    QCOMPARE(images[2], std::nullopt);
    // Fields for which the answer has no element stay without a value.
    QVERIFY(!r.getOrg_tax() && !r.getOrg_totalPrice());
}

// Each row adds a few elements after the auction ID "x1" and names the one field to look at.
// OptText("") stands for an element present but empty, OptText() for no value at all; the two must
// not be mixed up.
void TestGetAuInfo::answerTable_data() {
    QTest::addColumn<QByteArray>("children");
    QTest::addColumn<QString>("field");
    QTest::addColumn<OptText>("expected");

    QTest::newRow("price with decimals")
        << QByteArray("<Price>1500.00</Price>") << "Price" << OptText("1500");
    QTest::newRow("price without dot") << QByteArray("<Price>1500</Price>") << "Price" << OptText("1500");
    // Only the last dot counts: "1.000.50" loses ".50" and keeps "1.000", where a cut at the first
    // dot would leave "1".
    QTest::newRow("cut at the last dot")
        << QByteArray("<Price>1.000.50</Price>") << "Price" << OptText("1.000");
    // The dot is the first character, so the cut leaves empty text, which is still a value.
    QTest::newRow("only dot first") << QByteArray("<Price>.5</Price>") << "Price" << OptText("");
    QTest::newRow("start price cut") << QByteArray("<Initprice>1.5</Initprice>") << "Initprice"
                                     << OptText("1");
    QTest::newRow("buy-it-now cut") << QByteArray("<Bidorbuy>9800.00</Bidorbuy>") << "Bidorbuy"
                                    << OptText("9800");
    // The cut applies to the three price fields; the bid count keeps its ".0".
    QTest::newRow("bid count kept") << QByteArray("<Bids>12.0</Bids>") << "Bids" << OptText("12.0");
    QTest::newRow("time kept") << QByteArray("<EndTime>2015-01-09T22:30:00+09:00</EndTime>") << "Endtime"
                               << OptText("2015-01-09T22:30:00+09:00");
    QTest::newRow("empty element is empty text") << QByteArray("<Title/>") << "Title" << OptText("");
    QTest::newRow("absent field is none") << QByteArray("<Price>1</Price>") << "Title" << OptText();
    QTest::newRow("last match wins") << QByteArray("<Title>first</Title><Title>second</Title>") << "Title"
                                     << OptText("second");
    // Put together in document order: "a", then "x" from inside the child element, nothing from
    // the comment, "A" from &#x41; and "<y>" from the CDATA section, which makes "axA<y>".
    QTest::newRow("whole text content")
        << QByteArray("<Title>a<b>x</b><!-- c -->&#x41;<![CDATA[<y>]]></Title>") << "Title"
        << OptText("axA<y>");
    QTest::newRow("name compared with case")
        << QByteArray("<title>lower</title><TITLE>upper</TITLE>") << "Title" << OptText();
    // Position matters as well as name: a Title counts directly under Result and not one element
    // further down.
    QTest::newRow("level-2 name at level 3 not read")
        << QByteArray("<Item><Title>deep</Title></Item>") << "Title" << OptText();
    QTest::newRow("level-3 name at level 2 not read") << QByteArray("<Id>flat</Id>") << "Id" << OptText();
    // The parent's name plays no part, so both Id elements count and the later one, "s2", replaces
    // "s1".
    QTest::newRow("seller id under any level-2 node")
        << QByteArray("<Seller><Id>s1</Id></Seller><Other><Id>s2</Id></Other>") << "Id" << OptText("s2");
    // At level 3 only elements are read. The next row shows that level 2 differs: there a
    // processing instruction with a matching name gives its data as the value.
    QTest::newRow("level-3 instruction named Id skipped")
        << QByteArray("<Seller><?Id pi?><!--Id--></Seller>") << "Id" << OptText();
    QTest::newRow("level-2 instruction read as any kind")
        << QByteArray("<?Title from pi?>") << "Title" << OptText("from pi");
    QTest::newRow("image under any level-2 node")
        << QByteArray("<Pictures><Image1>http://h/1.gif</Image1></Pictures>") << "Image1"
        << OptText("http://h/1.gif");
    // The document element and Result take two levels and the "n" elements take MAX_DEPTH - 2, so
    // the deepest one sits exactly on the limit. The row "one level too deep" in the unreadable
    // answers is its counterpart.
    QTest::newRow("deepest nesting accepted")
        << QByteArray("<Title>t</Title>") + QByteArray("<n>").repeated(AuctionItemAnswer::MAX_DEPTH - 2) +
               QByteArray("</n>").repeated(AuctionItemAnswer::MAX_DEPTH - 2)
        << "Title" << OptText("t");
    // The first auction ID names the item, however many follow, empty or not.
    QTest::newRow("several auction IDs, the first kept")
        << QByteArray("<AuctionID>x2</AuctionID><AuctionID></AuctionID>") << "AuctionID" << OptText("x1");
    // The row closes the first Result and opens a second, so the document holds two results and
    // the ID of the first one stays.
    QTest::newRow("a later result's auction ID not read")
        << QByteArray("</Result><Result><AuctionID>x2</AuctionID>") << "AuctionID" << OptText("x1");
    // Unlike the auction ID, where the first one stays, a repeated image is replaced by the later
    // one.
    QTest::newRow("image elements last wins")
        << QByteArray("<Img><Image3>a</Image3></Img><Img><Image3>b</Image3></Img>") << "Image3"
        << OptText("b");
}

void TestGetAuInfo::answerTable() {
    QFETCH(QByteArray, children);
    QFETCH(QString, field);
    QFETCH(OptText, expected);
    // The auction ID marks the document as an auction item answer.
    serveItem(resultSet("<AuctionID>x1</AuctionID>" + children));

    GetAuInfo client(server.baseUrl(), kAppId);
    QVERIFY(client.getAuction(QStringLiteral("x1")));
    QVERIFY(client.getGavelord());
    // Safe to dereference only because the check above returns when there is no record.
    QCOMPARE(fieldNamed(field)(*client.getGavelord()), expected);
}

// A Message directly under the document element turns the answer into a failure. Reading follows
// document order and stops there, so what the record holds depends on what came before the
// message.
void TestGetAuInfo::messageAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<OptText>("auctionID"); // what went into the record before the verdict

    QTest::newRow("error document") << QByteArray("<Error><Message>Invalid auctionID.</Message></Error>")
                                    << false << OptText();
    // The ID was read before the message was met, so it stays in the record although the result is
    // false.
    QTest::newRow("message after data")
        << QByteArray("<ResultSet><Result><AuctionID>x9</AuctionID></Result><Message>m</Message></ResultSet>")
        << false << OptText("x9");
    // The same elements in the other order: reading ends at the message and the ID is never
    // reached.
    QTest::newRow("message before data")
        << QByteArray("<ResultSet><Message>m</Message><Result><AuctionID>x9</AuctionID></Result></ResultSet>")
        << false << OptText();
    // This Message stands inside Result, one level lower, and is passed over like any other
    // unknown element.
    QTest::newRow("message at level 2 is no error")
        << QByteArray("<ResultSet><Result><Message>m</Message><AuctionID>x9</AuctionID></Result></ResultSet>")
        << true << OptText("x9");
}

void TestGetAuInfo::messageAnswer() {
    QFETCH(QByteArray, body);
    QFETCH(bool, expected);
    QFETCH(OptText, auctionID);
    serveItem(body);

    GetAuInfo client(server.baseUrl(), kAppId);
    QCOMPARE(client.getAuction(QStringLiteral("x9")), expected);
    // A record exists even when the result is false, so its presence alone does not mean success;
    // callers have to go by the return value.
    QVERIFY(client.getGavelord());
    QCOMPARE(client.getGavelord()->getAuctionID(), auctionID);
    // The image list is set only when the whole answer has been read.
    QCOMPARE(client.getGavelord()->getImageList().has_value(), expected);
}

// Every row must end in false, with no record and one trace line, and not in an exception. That
// includes the transfer that breaks off.
void TestGetAuInfo::unreadableAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<LoopbackAnswer::Mode>("mode");

    const auto complete = LoopbackAnswer::Mode::Complete;
    // Cuts the two closing tags off again, so the document ends in the middle of the title.
    QTest::newRow("unclosed element")
        << resultSet("<Title>t").replace("</Result></ResultSet>", "") << complete;
    QTest::newRow("not xml") << QByteArray("Service temporarily unavailable") << complete;
    QTest::newRow("empty body") << QByteArray() << complete;
    // "nbsp" is an HTML entity; XML itself predefines only amp, lt, gt, apos and quot.
    QTest::newRow("undeclared entity") << resultSet("<Title>&nbsp;</Title>") << complete;
    // The entity points to a local file, whose content must not find its way into a record.
    QTest::newRow("external entity")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]>"
                      "<r><Result><Title>&e;</Title></Result></r>")
        << complete;
    // Each level multiplies by ten: "a" is 10 characters, "b" 100 and "c" 1000. More levels of the
    // same pattern would grow to any size from a short document.
    QTest::newRow("entity expansion")
        << QByteArray("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
                      "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c "
                      "\"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
                      "<r><Result><Title>&c;</Title></Result></r>")
        << complete;
    // The auction ID comes first so that the depth alone is the reason for refusing the document.
    const auto nested = [](int levels) {
        QByteArray open = "<AuctionID>x1</AuctionID>";
        return resultSet(open + QByteArray("<n>").repeated(levels) + QByteArray("</n>").repeated(levels));
    };
    // The document element and Result are the first two levels.
    QTest::newRow("one level too deep") << nested(AuctionItemAnswer::MAX_DEPTH - 1) << complete;
    // Far past the limit, where a reader that calls itself for each level could run out of stack.
    QTest::newRow("100000 levels") << nested(100000) << complete;
    // The document is sound as written, but the connection ends partway through it. This counts as
    // an unreadable answer, while the failures in failedExchange raise a ServiceError.
    QTest::newRow("answer breaks off") << resultSet("<Title>a long enough title to be cut in half</Title>")
                                       << LoopbackAnswer::Mode::BreakOffBody;
}

void TestGetAuInfo::unreadableAnswer() {
    QFETCH(QByteArray, body);
    QFETCH(LoopbackAnswer::Mode, mode);
    serveItem(body, mode);
    expectNoRecord();
}

// These bodies are well-formed XML but do not have a Result with a filled AuctionID where it is
// expected, so they are treated like an unreadable answer.
void TestGetAuInfo::notAnItemAnswer_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("web page") << QByteArray(
        "<?xml version=\"1.0\"?><html xmlns=\"http://www.w3.org/1999/xhtml\">"
        "<head><title>503</title></head><body><p>Busy</p></body></html>");
    // The namespace is the one resultSet uses, but names are compared as written, and "r:Result"
    // is not "Result".
    QTest::newRow("prefixed names") << QByteArray(
        "<r:ResultSet xmlns:r=\"urn:gavelo:sample:auctionItem\"><r:Result>"
        "<r:AuctionID>x1</r:AuctionID><r:Title>t</r:Title></r:Result></r:ResultSet>");
    QTest::newRow("another root and result name")
        << QByteArray("<Items><Item><AuctionID>x1</AuctionID><Title>t</Title></Item></Items>");
    QTest::newRow("result without auction ID") << resultSet("<Title>t</Title><Price>100</Price>");
    // A blank alone counts as empty here, although a blank ID is accepted in a request.
    QTest::newRow("empty auction ID") << resultSet("<AuctionID> </AuctionID><Title>t</Title>");
    // An empty first one is not made good by a later one.
    QTest::newRow("empty auction ID before a full one")
        << resultSet("<AuctionID></AuctionID><AuctionID>x1</AuctionID><Title>t</Title>");
    // The first result decides, and the filled ID in the second one does not help.
    QTest::newRow("empty auction ID in the first result")
        << resultSet("<AuctionID/></Result><Result><AuctionID>x1</AuctionID>");
    QTest::newRow("auction ID one level too deep") << resultSet("<Item><AuctionID>x1</AuctionID></Item>");
}

void TestGetAuInfo::notAnItemAnswer() {
    QFETCH(QByteArray, body);
    serveItem(body);
    expectNoRecord();
}

// Three limits are tested: size, idle time and total time. In each row the limits not under test
// are set far away, so the expected message can come from one cause only.
void TestGetAuInfo::limitsOfTheAnswer_data() {
    QTest::addColumn<LoopbackAnswer>("answer");
    QTest::addColumn<int>("idleTimeoutMs");
    QTest::addColumn<int>("deadlineMs");
    QTest::addColumn<QString>("message");

    LoopbackAnswer tooLong;
    // 2000 characters of description alone pass the limit of 1024 bytes, whatever the surrounding
    // markup adds.
    tooLong.body =
        resultSet("<AuctionID>x1</AuctionID><Description>" + QByteArray(2000, 'd') + "</Description>");
    QTest::newRow("too long") << tooLong << 20000 << 20000
                              << QStringLiteral("サーバーの応答が大きすぎます（上限 1 KB）");
    LoopbackAnswer endless;
    endless.mode = LoopbackAnswer::Mode::Endless;
    endless.body = "<ResultSet><Result><AuctionID>x1</AuctionID></Result>";
    QTest::newRow("endless") << endless << 20000 << 20000
                             << QStringLiteral("サーバーの応答が大きすぎます（上限 1 KB）");
    LoopbackAnswer trickle;
    trickle.body = resultSet("<AuctionID>x1</AuctionID>");
    trickle.mode = LoopbackAnswer::Mode::Trickle;
    // Data arrives every 50 ms, so the idle limit of 20000 ms is never reached and the deadline of
    // 300 ms has to end the transfer.
    trickle.trickleIntervalMs = 50;
    QTest::newRow("trickle") << trickle << 20000 << 300
                             << QStringLiteral(
                                    "サーバーの応答が終わりません（0.3 秒でタイムアウトしました）");
    // Nothing arrives at all, so here the idle limit of 300 ms strikes long before the deadline.
    // The message differs from that of the trickle row, which tells the two limits apart.
    LoopbackAnswer silent;
    silent.mode = LoopbackAnswer::Mode::NeverAnswer;
    QTest::newRow("silent") << silent << 300 << 20000
                            << QStringLiteral("サーバーが応答しません（0.3 秒でタイムアウトしました）");
}

void TestGetAuInfo::limitsOfTheAnswer() {
    QFETCH(LoopbackAnswer, answer);
    QFETCH(int, idleTimeoutMs);
    QFETCH(int, deadlineMs);
    QFETCH(QString, message);
    server.route(GetAuInfo::REQUEST_PATH, answer);

    GetAuInfo client(server.baseUrl(), kAppId);
    // In order: bytes, idle time and deadline, both in milliseconds. The messages show them
    // converted, 1024 as 1 KB and 300 as 0.3 seconds.
    client.setLimits({1024, idleTimeoutMs, deadlineMs});
    try {
        client.getAuction(QStringLiteral("x1"));
        // Reached only when nothing was thrown; the return value of getAuction does not matter
        // here.
        QFAIL("a transfer stopped at a limit must raise an error");
    } catch (const ServiceError& e) {
        QCOMPARE(e.message(), message);
    }
    // Wine does not pass a reset from the client on to the server's socket, which stays open.
    if (!runsUnderWine())
        QTRY_COMPARE(server.openConnections(), 0);
}

void TestGetAuInfo::errorDocument_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("message"); // empty: the HTTP layer's own text

    // The status text replaces %1. The template itself is not changed by arg(), so every row can
    // use it again.
    const QString head = QStringLiteral("サービスがエラーを返しました（HTTP %1）: ");
    // The line breaks around the text inside Message are trimmed away.
    QTest::newRow("message on lines of its own")
        << 400
        << QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<Error>\n<Message>\n"
                      "Bad Request: the application ID is not valid.\n</Message>\n</Error>\n")
        << head.arg("400 Bad Request") + "Bad Request: the application ID is not valid.";
    QTest::newRow("namespace and more elements")
        << 403
        << QByteArray("<Error xmlns=\"urn:gavelo:test\"><Message>このオークションは終了しています。</Message>"
                      "<Detail/><Code>301</Code></Error>")
        << head.arg("403 Forbidden") + QStringLiteral("このオークションは終了しています。");
    // Tags are dropped but their text is kept, and escaped characters are decoded, so
    // "&lt;move&gt;" shows as "<move>".
    QTest::newRow("markup inside is text")
        << 400 << QByteArray("<Error><Message>a <b>bold</b> &lt;move&gt;</Message></Error>")
        << head.arg("400 Bad Request") + "a bold <move>";
    // The service may repeat the request in its message, so the ID is masked before the text goes
    // into the error.
    QTest::newRow("application ID echoed")
        << 403 << QByteArray("<Error><Message>appid=" + kAppId.toLatin1() + " denied</Message></Error>")
        << head.arg("403 Forbidden") + "appid=*** denied";
    // 500 characters become 199 and an ellipsis, 200 in all.
    QTest::newRow("long message cut")
        << 400 << QByteArray("<Error><Message>" + QByteArray(500, 'm') + "</Message></Error>")
        << head.arg("400 Bad Request") + QString(199, 'm') + QChar(0x2026);
    // From here on the body has no Message under an Error root, so the client falls back to the
    // plain HTTP error.
    QTest::newRow("web page") << 403 << QByteArray("<html><body>Forbidden</body></html>") << QString();
    QTest::newRow("error without message") << 400 << QByteArray("<Error><Code>1</Code></Error>") << QString();
    QTest::newRow("message in another root")
        << 400 << QByteArray("<Fault><Message>m</Message></Fault>") << QString();
}

// An error status makes the client raise an error that carries the service's own message. The same
// kind of Error document sent through serveItem, in messageAnswer, gives a plain false instead.
void TestGetAuInfo::errorDocument() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, message);
    server.route(GetAuInfo::REQUEST_PATH, status, "text/xml; charset=utf-8", body);

    GetAuInfo client(server.baseUrl(), kAppId);
    try {
        client.getAuction(QStringLiteral("x1"));
        QFAIL("an error status must raise an error");
    } catch (const ServiceError& e) {
        // The exact wording belongs to the HTTP layer, so only the reason phrase of the status is
        // looked for.
        if (message.isEmpty())
            QVERIFY2(e.message().contains(status == 400 ? "Bad Request" : "Forbidden"),
                     qPrintable(e.message()));
        else
            QCOMPARE(e.message(), message);
        // Holds for every row, not only the one where the service echoes the ID.
        QVERIFY(!e.message().contains(kAppId));
    }
}

// The server never answers, so getAuction can return early only because the flag changes while it
// waits.
void TestGetAuInfo::cancelStopsTheRequest() {
    LoopbackAnswer silent;
    silent.mode = LoopbackAnswer::Mode::NeverAnswer;
    server.route(GetAuInfo::REQUEST_PATH, silent);
    bool stop = false;
    // Runs inside the client's own event loop, as the worker's flag would be seen there.
    QTimer::singleShot(200, [&] { stop = true; });

    GetAuInfo client(server.baseUrl(), kAppId);
    // Asked repeatedly during the transfer; the flag is still false when the request starts and
    // turns true about 200 ms later.
    client.setCancelCheck([&] { return stop; });
    QVERIFY(!client.getAuction(QStringLiteral("x1")));
    // Cancelling raises no error and gives the same false as an unreadable answer, so this is what
    // tells the two apart.
    QVERIFY(client.wasCancelled());
    QVERIFY(!client.getGavelord());
    // Wine does not pass a reset from the client on to the server's socket, which stays open.
    if (!runsUnderWine())
        QTRY_COMPARE(server.openConnections(), 0);
}

void TestGetAuInfo::failedExchange_data() {
    QTest::addColumn<QString>("baseUrl"); // empty: the test's server
    QTest::addColumn<LoopbackAnswer>("answer");
    QTest::addColumn<QString>("told"); // a part of the HTTP layer's message

    LoopbackAnswer notFound;
    notFound.status = 404;
    notFound.body = "<html>no such page</html>";
    // Copies the 404 answer and then changes status and body.
    LoopbackAnswer serverError = notFound;
    serverError.status = 500;
    serverError.body = resultSet("<Title>an error status wins over a readable body</Title>");
    // An answer that never arrives because every request is sent on elsewhere.
    LoopbackAnswer redirectLoop;
    // Redirects to the path the request came in on, so following it never ends until the client
    // gives up.
    redirectLoop.status = 302;
    redirectLoop.location = GetAuInfo::REQUEST_PATH.toLatin1();
    LoopbackAnswer silent;
    silent.mode = LoopbackAnswer::Mode::NeverAnswer;

    QTest::newRow("404") << QString() << notFound << "Not Found";
    QTest::newRow("500") << QString() << serverError << "Internal Server Error";
    QTest::newRow("redirect loop") << QString() << redirectLoop << "redirect";
    QTest::newRow("never answers") << QString() << silent << QStringLiteral("タイムアウト");
    // The base address leads away from the test's server, so the answer in this row is never used.
    QTest::newRow("refused") << LoopbackHttpServer::refusingBaseUrl() << LoopbackAnswer() << "refused";
    // The top-level domain "invalid" is reserved and does not resolve.
    QTest::newRow("unknown host") << "http://gavelo-test.invalid" << LoopbackAnswer() << "";
}

void TestGetAuInfo::failedExchange() {
    QFETCH(QString, baseUrl);
    QFETCH(LoopbackAnswer, answer);
    QFETCH(QString, told);
    server.route(GetAuInfo::REQUEST_PATH, answer);

    // Installed before the client exists, so the log check at the end covers the whole exchange.
    LogCapture log;
    GetAuInfo client(baseUrl.isEmpty() ? server.baseUrl() : baseUrl, kAppId);
    // Only the silent server is meant to run into the time-out; the others must fail for their
    // own reason, also on a slow machine (fifty redirects take a while under wine).
    client.setTransferTimeout(answer.mode == LoopbackAnswer::Mode::NeverAnswer ? 300 : 10000);
    // Kept outside the try block so that the checks after it can use the text.
    QString message;
    try {
        client.getAuction(QStringLiteral("x1"));
        QFAIL("a failed exchange must raise an error");
    } catch (const ServiceError& e) {
        message = e.message();
    }
    QVERIFY(!message.isEmpty());
    // Compared without case, since the wording and its capitals come from the HTTP layer.
    QVERIFY2(message.contains(told, Qt::CaseInsensitive), qPrintable(message));
    QVERIFY2(!message.contains(kAppId), qPrintable(message));
    // Not even the parameter name may appear, which shows that the query was left out of the
    // message and not just the ID masked.
    QVERIFY2(!message.contains(QStringLiteral("appid")), qPrintable(message));
    // Looks at all categories, because Qt's network classes could log the address as well.
    for (const QString& line : log.lines())
        QVERIFY2(!line.contains(kAppId), qPrintable(line));
}

// The key is the name of the setting that the error must mention, so that the user knows which one
// to correct.
void TestGetAuInfo::settingsThatCannotRequest_data() {
    QTest::addColumn<QString>("baseUrl"); // empty: the test's server
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("key");

    QTest::newRow("no app id") << QString() << QString() << "service/appId";
    QTest::newRow("short app id") << QString() << "abc"
                                  << "service/appId";
    // 56 characters of the ID and 7 more make 63. Put into the query as it stands, "&x=1234" would
    // become a parameter of its own.
    QTest::newRow("app id adding a key") << QString() << kAppId.left(56) + "&x=1234"
                                         << "service/appId";
    QTest::newRow("not http") << "ftp://127.0.0.1" << kAppId << "service/baseUrl";
}

void TestGetAuInfo::settingsThatCannotRequest() {
    QFETCH(QString, baseUrl);
    QFETCH(QString, appId);
    QFETCH(QString, key);

    GetAuInfo client(baseUrl.isEmpty() ? server.baseUrl() : baseUrl, appId);
    try {
        client.getAuction(QStringLiteral("x1"));
        QFAIL("settings that cannot make a request must raise an error");
    } catch (const ServiceError& e) {
        QVERIFY2(e.message().contains(key), qPrintable(e.message()));
        // Every string contains the empty string, so the check would always fail for the row
        // without an ID.
        if (!appId.isEmpty())
            QVERIFY(!e.message().contains(appId));
    }
    // The settings are checked before any connection is made.
    QVERIFY(server.requests().isEmpty());
}

// Shows that the client also works on the thread of a BackgroundWorker, away from the one that
// created it.
void TestGetAuInfo::runsOnWorkerThread() {
    serveItem(resultSet("<AuctionID>w1</AuctionID><Img><Image1>i</Image1></Img>"));
    // Shared between the test and the worker's function, so the client stays alive while either
    // still holds it.
    auto client = std::make_shared<GetAuInfo>(server.baseUrl(), kAppId);
    BackgroundWorker worker([client](WorkerContext&) {
        return client->getAuction(QStringLiteral("w1")) ? WorkResult::done() : WorkResult::error("false");
    });
    // Connected before the worker starts; otherwise a quick finish could go unnoticed and wait()
    // would run into its time-out.
    QSignalSpy completed(&worker, &BackgroundWorker::runWorkerCompleted);
    QVERIFY(worker.runWorkerAsync());
    QVERIFY(completed.wait(20000));
    QVERIFY(completed.first().first().value<WorkResult>().isDone());
    // Read only after the completion signal, when the worker's function is no longer using the
    // client.
    QCOMPARE(client->getGavelord()->getAuctionID(), OptText("w1"));
}

QTEST_GUILESS_MAIN(TestGetAuInfo)
#include "tst_getauinfo.moc"
