/*
 * Checks that settings, recent files and window values are stored, validated and read back, both
 * inside one process and by a fresh start of the same executable. The executable has two roles:
 * started plainly it runs the tests, and started with the reader variable set it prints the values
 * it reads and ends. valuesAfterRestart() starts the second role as a child process, and the tests
 * compare its lines with what was set or with what their own process reads. Both roles work on the
 * same stored settings, so what a test writes has to reach the store before the child is started.
 */
#include "settings/RecentFiles.h"
#include "settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// 26 lower-case and 26 upper-case letters, 10 digits, a dot and a hyphen make 64 characters, so
// this one value tries every character the tests expect an ID to accept, at the one length they
// expect it to have.
const QString kAppId = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-");
// Set in the child that reads the settings back as a later start of the program would.
const char* const kReaderVariable = "GAVELO_SETTINGS_READER";

// Every value the program keeps, each as the program reads it, one "name=value" line apiece.
QStringList valuesAsRead() {
    QStringList lines;
    // An empty value leaves nothing after the equals sign, which is what
    // everyValueSurvivesARestart() searches for.
    lines << QStringLiteral("appId=") + Settings::appId()
          << QStringLiteral("baseUrl=") + Settings::serviceBaseUrl()
          << QStringLiteral("itemPageUrl=") + Settings::itemPageUrl()
          << QStringLiteral("developerPageUrl=") + Settings::developerPageUrl()
          << QStringLiteral("reopenLastRegister=") + (Settings::reopenLastRegister() ? "true" : "false")
          << QStringLiteral("recent=") + RecentFiles::list().join(QLatin1Char('|'));
    // These are the same six names that everyValueSurvivesARestart() sets. A name added there but
    // not here would be stored without being compared.
    for (const char* dialog : {"register", "csv", "backup", "restoreTarget", "picture", "chart"})
        lines << QStringLiteral("folder/%1=%2")
                     .arg(QLatin1String(dialog), Settings::lastFolder(QLatin1String(dialog)));
    // These keys have to match the ones set in everyValueSurvivesARestart(): a key listed only
    // here reads as empty and fails its search for empty values.
    for (const char* key : {"main/geometry", "main/maximized", "mainList/widths", "mainList/order",
                            "mainList/sortColumn", "mainList/sortDescending", "mainList/pictures",
                            "mainList/view", "record/geometry", "record/maximized"}) {
        const QVariant value = WindowMemory::value(QLatin1String(key));
        // A bool and the text "true" both show as "true", so the comparison holds even where the
        // store gives a flag back as text.
        QString shown = value.toString();
        // QVariant::toString() gives an empty text for a rectangle, so it is spelled out:
        // QRect(10, 20, 800, 500) becomes "10,20 800x500".
        if (value.typeId() == QMetaType::QRect) {
            const QRect r = value.toRect();
            shown = QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
        } else if (value.typeId() == QMetaType::QStringList || value.typeId() == QMetaType::QVariantList) {
            // toString() would also lose a list of several entries. Both list types end up as the
            // same text, for example "TITLE=300|PRICE=80", so it does not matter which of them a
            // process reads.
            shown = value.toStringList().join(QLatin1Char('|'));
        }
        lines << QStringLiteral("window/%1=%2").arg(QLatin1String(key), shown);
    }
    return lines;
}

// The same values read by a fresh process: what the next start of the program finds.
QStringList valuesAfterRestart() {
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this variable the child would run the tests itself and start further children from
    // them.
    env.insert(QString::fromLatin1(kReaderVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The child's error output goes straight to that of the test, so it can be read in the log and
    // does not mix with the value lines on standard output.
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // applicationFilePath() needs the application object, which main() creates before it runs the
    // tests.
    child.start(QCoreApplication::applicationFilePath(), {});
    // A child that does not start, needs more than 60 seconds or ends with a code other than 0
    // gives one line that equals no expected value. Tests that filter the lines then get an empty
    // list, so they fail too instead of passing on partial output.
    if (!child.waitForFinished(60000) || child.exitCode() != 0)
        return {QStringLiteral("the reading process failed")};
    // Windows' console ends each line with CR LF.
    return QString::fromUtf8(child.readAllStandardOutput())
        .remove(QLatin1Char('\r'))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}
} // namespace

// Qt Test calls initTestCase() once, init() before each test and each data row, and
// cleanupTestCase() at the end. A slot whose name ends in _data fills the rows for the slot of the
// same name without that ending.
class TestSettings : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        // The rows of appIdChecks_data() cut and extend this value to get 63, 64 and 65
        // characters, so they mean what their names say only if it has exactly 64.
        QCOMPARE(kAppId.size(), 64);
    }
    // The settings file, or on Windows the registry key, emptied before each test and at the end.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).clear(); }
    void cleanupTestCase() {
        QSettings(Settings::filePath(), QSettings::NativeFormat).clear();
        // The result is not checked: on Windows the path names a registry key, and there is no
        // file to remove.
        QFile::remove(Settings::filePath());
    }

    void defaultsWithoutFile();
    void storedValuesReadBack();
    void appIdChecks_data();
    void appIdChecks();
    void baseUrlChecks_data();
    void baseUrlChecks();
    void problemTellsWhereToSet_data();
    void problemTellsWhereToSet();
    void itemPageAddress_data();
    void itemPageAddress();
    void itemPageTemplateIsRead();
    void recentFilesNewestFirst();
    void recentFilesKeptWhereTheSettingsAre();
    void reopenLastIsOffUntilTurnedOn();
    void reopenLastReadsWhatEarlierVersionsWrote_data();
    void reopenLastReadsWhatEarlierVersionsWrote();
    void everyValueSurvivesARestart();
    void pathsStoredInTheSystemsSeparators();
};

// init() has just emptied the store, so each getter has to fall back on its built-in value. The
// app ID falls back to an empty text, and that is why serviceProblem() names its key here.
void TestSettings::defaultsWithoutFile() {
    QCOMPARE(Settings::appId(), QString());
    QCOMPARE(Settings::serviceBaseUrl(), QStringLiteral("https://auctions.yahooapis.jp"));
    QCOMPARE(Settings::developerPageUrl(), QStringLiteral("https://developer.yahoo.co.jp/"));
    QCOMPARE(Settings::itemPageUrl(), QStringLiteral("https://page.auctions.yahoo.co.jp/jp/auction/{id}"));
    QVERIFY(Settings::serviceProblem().contains(QStringLiteral("service/appId")));
}

void TestSettings::storedValuesReadBack() {
    // The two blanks in front and the line break behind, as a pasted ID may carry them, have to be
    // gone when appId() gives the ID back.
    Settings::setAppId(QStringLiteral("  ") + kAppId + QStringLiteral("\n"));
    Settings::setServiceBaseUrl(QStringLiteral("http://127.0.0.1:8080"));
    Settings::setDeveloperPageUrl(QStringLiteral("http://127.0.0.1:8080/developer"));

    // The values sit under their keys in the file (on Windows, the registry key) the message
    // names, for a user to edit.
#ifndef Q_OS_WIN
    QVERIFY(QFile::exists(Settings::filePath()));
#else
    // In the native format QSettings takes a registry path beginning with \HKEY_CURRENT_USER where
    // other systems take a file name.
    QVERIFY(Settings::filePath().startsWith(QLatin1String("\\HKEY_CURRENT_USER\\Software\\Gavelo\\")));
#endif
    // A separate QSettings on the same path looks at the stored keys directly. The getters alone
    // would not notice a key that was renamed for reading and writing alike.
    QSettings file(Settings::filePath(), QSettings::NativeFormat);
    QCOMPARE(file.value(QStringLiteral("service/baseUrl")).toString(),
             QStringLiteral("http://127.0.0.1:8080"));
    QVERIFY(file.contains(QStringLiteral("service/appId")));
    QVERIFY(file.contains(QStringLiteral("about/developerPageUrl")));

    QCOMPARE(Settings::appId(), kAppId);
    QCOMPARE(Settings::serviceBaseUrl(), QStringLiteral("http://127.0.0.1:8080"));
    QCOMPARE(Settings::developerPageUrl(), QStringLiteral("http://127.0.0.1:8080/developer"));
    // An empty text is how serviceProblem() says that the stored values can be used.
    QCOMPARE(Settings::serviceProblem(), QString());
}

void TestSettings::appIdChecks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("letters digits dot dash") << kAppId << true;
    QTest::newRow("63 characters") << kAppId.left(63) << false;
    QTest::newRow("65 characters") << kAppId + "a" << false;
    // From here to the accented letter the length stays at 64, for example 63 + 1 or 31 + 1 + 32,
    // so the character alone can be the reason for the refusal.
    QTest::newRow("underscore") << kAppId.left(63) + "_" << false;
    QTest::newRow("query delimiter") << kAppId.left(63) + "&" << false;
    QTest::newRow("blank inside") << kAppId.left(31) + " " + kAppId.mid(32) << false;
    // A test by Unicode class, such as QChar::isLetter(), would accept this letter and the
    // accented one below. Only ASCII letters may pass.
    QTest::newRow("full-width letter") << kAppId.left(63) + QStringLiteral("Ａ") << false;
    QTest::newRow("accented letter") << kAppId.left(63) + QStringLiteral("é") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestSettings::appIdChecks() {
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(Settings::isValidAppId(value), valid);
}

// What passes is an http or https address with a host, with or without a port and a path, whatever
// the case of the scheme. A query or a fragment is refused even when the rest is in order.
void TestSettings::baseUrlChecks_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("valid");
    QTest::newRow("default") << Settings::DEFAULT_BASE_URL << true;
    QTest::newRow("loopback with port") << "http://127.0.0.1:8080" << true;
    QTest::newRow("upper-case scheme") << "HTTPS://example.com" << true;
    QTest::newRow("path prefix") << "https://example.com/mirror/" << true;
    QTest::newRow("no scheme") << "auctions.example.com" << false;
    QTest::newRow("other scheme") << "ftp://example.com" << false;
    QTest::newRow("local file") << "file:///etc" << false;
    // The scheme alone is fine here, so a check that looks only at the scheme would let this
    // through.
    QTest::newRow("no host") << "http://" << false;
    QTest::newRow("with query") << "http://example.com/?a=1" << false;
    QTest::newRow("with fragment") << "http://example.com/#top" << false;
    QTest::newRow("blank in host") << "http://exa mple.com" << false;
    QTest::newRow("empty") << "" << false;
}

void TestSettings::baseUrlChecks() {
    QFETCH(QString, value);
    QFETCH(bool, valid);
    QCOMPARE(Settings::isValidServiceBaseUrl(value), valid);
}

void TestSettings::problemTellsWhereToSet_data() {
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("appId");
    QTest::addColumn<QString>("key"); // empty: no problem

    QTest::newRow("fine") << Settings::DEFAULT_BASE_URL << kAppId << "";
    QTest::newRow("missing app id") << Settings::DEFAULT_BASE_URL << ""
                                    << "service/appId";
    // 60 characters and the four of "&x=1" make 64, so the ID has the right length and is
    // malformed only by its "&" and "=".
    QTest::newRow("malformed app id") << Settings::DEFAULT_BASE_URL << kAppId.left(60) + "&x=1"
                                      << "service/appId";
    QTest::newRow("bad base address") << "ftp://example.com" << kAppId << "service/baseUrl";
}

// The values are passed as arguments, so nothing has to be stored first. The check for secrecy
// leaves out an empty ID, because every text contains the empty one.
void TestSettings::problemTellsWhereToSet() {
    QFETCH(QString, baseUrl);
    QFETCH(QString, appId);
    QFETCH(QString, key);

    const QString problem = Settings::serviceProblem(baseUrl, appId);
    if (key.isEmpty()) {
        QCOMPARE(problem, QString());
        return;
    }
    QVERIFY2(problem.contains(key), qPrintable(problem));
    QVERIFY2(problem.contains(Settings::filePath()), qPrintable(problem));
    // The ID is a secret, even when it is malformed.
    if (!appId.isEmpty())
        QVERIFY(!problem.contains(appId));
}

void TestSettings::itemPageAddress_data() {
    QTest::addColumn<QString>("templateUrl");
    QTest::addColumn<QString>("auctionID");
    QTest::addColumn<QString>("address"); // empty: refused

    const QString page = Settings::DEFAULT_ITEM_PAGE_URL;
    QTest::newRow("plain id") << page << "x123456789"
                              << "https://page.auctions.yahoo.co.jp/jp/auction/x123456789";
    // Neither a query, a fragment nor a further path segment can come out of the ID.
    QTest::newRow("ampersand hash slash") << page << "a&b#c/d?e"
                                          << "https://page.auctions.yahoo.co.jp/jp/auction/a%26b%23c%2Fd%3Fe";
    // Each of the three Japanese characters takes three bytes in UTF-8, which gives nine escapes;
    // the blank becomes %20, not a plus sign.
    QTest::newRow("japanese and blank") << page << QStringLiteral("腕時計 1")
                                        << "https://page.auctions.yahoo.co.jp/jp/auction/"
                                           "%E8%85%95%E6%99%82%E8%A8%88%201";
    // The percent sign has to be escaped itself, or the address would end in an incomplete escape.
    QTest::newRow("percent itself") << page << "50%"
                                    << "https://page.auctions.yahoo.co.jp/jp/auction/50%25";
    // Only the ID is escaped. The "?", "=" and "&" of the template keep their meaning, while the
    // "&" from the ID becomes %26 and cannot start a parameter of its own.
    QTest::newRow("id in a query") << "http://127.0.0.1:8080/item?aID={id}&x=1"
                                   << "a&b"
                                   << "http://127.0.0.1:8080/item?aID=a%26b&x=1";
    QTest::newRow("every place") << "https://example.com/{id}/{id}"
                                 << "q"
                                 << "https://example.com/q/q";
    // From here on the template is refused whatever the ID is: it needs the scheme http or https
    // and a host. The result then holds no address at all, rather than an empty one.
    QTest::newRow("local file") << "file:///tmp/{id}"
                                << "x1"
                                << "";
    QTest::newRow("script") << "javascript:alert('{id}')"
                            << "x1"
                            << "";
    QTest::newRow("no host") << "http:///{id}"
                             << "x1"
                             << "";
    QTest::newRow("not an address") << "page {id}"
                                    << "x1"
                                    << "";
    QTest::newRow("empty template") << ""
                                    << "x1"
                                    << "";
}

void TestSettings::itemPageAddress() {
    QFETCH(QString, templateUrl);
    QFETCH(QString, auctionID);
    QFETCH(QString, address);

    const std::optional<QUrl> url = Settings::itemPageAddress(templateUrl, auctionID);
    if (address.isEmpty()) {
        // A failure shows the address that was built all the same; the conditional reads it only
        // when there is one.
        QVERIFY2(!url, qPrintable(url ? url->toString() : QString()));
        return;
    }
    QVERIFY(url);
    // The default form of toString() would show characters such as 腕時計 decoded, so the escapes
    // could not be compared.
    QCOMPARE(url->toString(QUrl::FullyEncoded), address);
}

void TestSettings::itemPageTemplateIsRead() {
    // The blanks around the template must not end up in the address. The itemPageAddress() with
    // one argument, used below, takes its template from the settings, so "k#1" has to come out as
    // "page/k%231" on this host.
    Settings::setItemPageUrl(QStringLiteral(" http://127.0.0.1:9/page/{id} "));
    QSettings file(Settings::filePath(), QSettings::NativeFormat);
    QVERIFY(file.contains(QStringLiteral("service/itemPageUrl")));
    QCOMPARE(Settings::itemPageAddress(QStringLiteral("k#1"))->toString(QUrl::FullyEncoded),
             QStringLiteral("http://127.0.0.1:9/page/k%231"));
}

void TestSettings::recentFilesNewestFirst() {
    QTemporaryDir dir;
    // The list gives paths back with the system's separators, so the expected ones are built that
    // way. None of these files is ever created: the list works on paths alone.
    const auto file = [&](int n) {
        return QDir::toNativeSeparators(dir.filePath(QStringLiteral("r%1.gvb").arg(n)));
    };
    QCOMPARE(RecentFiles::list(), QStringList());
    // r1 is added first and r10 last, so r10 has to lead the list, and r1 and r2 have to drop out.
    for (int n = 1; n <= 10; ++n)
        RecentFiles::add(file(n));
    QStringList expected;
    for (int n = 10; n > 2; --n)
        expected << file(n);
    QCOMPARE(RecentFiles::list(), expected); // eight at most, the oldest gone

    // A file used again moves to the front, once, however its path was written.
    RecentFiles::add(dir.filePath(QStringLiteral("sub/../r5.gvb")));
    // "sub/../r5.gvb" names the same file as r5, which stood sixth. It goes to the front and
    // leaves its old place, so the list still has eight entries.
    expected.removeAll(file(5));
    expected.prepend(file(5));
    QCOMPARE(RecentFiles::list(), expected);

    // r10 stands second by now, so this takes an entry from inside the list: r5, r9, r8, r7, r6,
    // r4 and r3 remain.
    RecentFiles::remove(file(10));
    expected.removeAll(file(10));
    QCOMPARE(RecentFiles::list(), expected);
    RecentFiles::clear();
    QCOMPARE(RecentFiles::list(), QStringList());
}

void TestSettings::recentFilesKeptWhereTheSettingsAre() {
    QTemporaryDir dir;
    // A Japanese name shows that text outside Latin-1 survives being stored.
    const QString path = QDir::toNativeSeparators(dir.filePath(QStringLiteral("登録.gvb")));
    RecentFiles::add(path);
    // In the same file (on Windows, registry key) as the other settings, next to them.
    QSettings file(Settings::filePath(), QSettings::NativeFormat);
    QCOMPARE(file.value(QStringLiteral("recent/files")).toStringList(), QStringList{path});
    // An empty entry between two paths, as an edit by hand might leave it, is skipped on reading,
    // and the others keep their order.
    file.setValue(QStringLiteral("recent/files"), QStringList{path, QString(), path + "x"});
    file.sync();
    // The extra parentheses keep the comma inside the braces from splitting the arguments of the
    // macro.
    QCOMPARE(RecentFiles::list(), (QStringList{path, path + "x"}));
}

void TestSettings::reopenLastIsOffUntilTurnedOn() {
    QVERIFY(!Settings::reopenLastRegister());
    Settings::setReopenLastRegister(true);
    QVERIFY(Settings::reopenLastRegister());
    QSettings file(Settings::filePath(), QSettings::NativeFormat);
    QVERIFY(file.value(QStringLiteral("startup/reopenLastRegister")).toBool());
    Settings::setReopenLastRegister(false);
    QVERIFY(!Settings::reopenLastRegister());
    // The fresh process has to find the switch off again, which shows that turning it off was
    // stored and not merely remembered in this process.
    QCOMPARE(valuesAfterRestart().filter(QStringLiteral("reopenLastRegister=")),
             QStringList{QStringLiteral("reopenLastRegister=false")});
}

void TestSettings::reopenLastReadsWhatEarlierVersionsWrote_data() {
    QTest::addColumn<QString>("oldKey");
    QTest::addColumn<bool>("on");
    // Earlier versions wrote "general/…": a settings file keeps that as [%General], read back as
    // "General/…"; the registry gives it back as written.
    QTest::newRow("general on") << "general/reopenLastRegister" << true;
    QTest::newRow("General on") << "General/reopenLastRegister" << true;
    // Off is also the default, so this row matters mostly for its second half, where the setting
    // is turned on over an old key that says off.
    QTest::newRow("general off") << "general/reopenLastRegister" << false;
}

void TestSettings::reopenLastReadsWhatEarlierVersionsWrote() {
    QFETCH(QString, oldKey);
    QFETCH(bool, on);
    {
        // The block ends this object's life, after sync() has written the old key, before anything
        // reads the setting.
        QSettings file(Settings::filePath(), QSettings::NativeFormat);
        file.setValue(oldKey, on);
        file.sync();
    }
    // The current key does not exist yet, so the answer can come only from the old one.
    QCOMPARE(Settings::reopenLastRegister(), on);
    QCOMPARE(valuesAfterRestart().filter(QStringLiteral("reopenLastRegister=")),
             QStringList{QStringLiteral("reopenLastRegister=") + (on ? "true" : "false")});
    // A change made now is what the next start reads, not the old key.
    Settings::setReopenLastRegister(!on);
    // The old key still says the opposite if it was left in place. With an old value of true, the
    // child has to print "false".
    QCOMPARE(valuesAfterRestart().filter(QStringLiteral("reopenLastRegister=")),
             QStringList{QStringLiteral("reopenLastRegister=") + (!on ? "true" : "false")});
}

void TestSettings::everyValueSurvivesARestart() {
    // Every value set as the windows and commands set it, none left at its default.
    const QTemporaryDir dir;
    // A value left at its default would read the same whether or not it had been stored, and a
    // setter's result has to report that it was.
    QVERIFY(Settings::setAppId(kAppId));
    QVERIFY(Settings::setServiceBaseUrl(QStringLiteral("http://127.0.0.1:8080")));
    QVERIFY(Settings::setItemPageUrl(QStringLiteral("http://127.0.0.1:8080/item/{id}")));
    QVERIFY(Settings::setDeveloperPageUrl(QStringLiteral("http://127.0.0.1:8080/developer")));
    QVERIFY(Settings::setReopenLastRegister(true));
    RecentFiles::add(dir.filePath(QStringLiteral("一.gvb")));
    RecentFiles::add(dir.filePath(QStringLiteral("two.gvb")));
    for (const char* dialog : {"register", "csv", "backup", "restoreTarget", "picture", "chart"})
        QVERIFY(Settings::setLastFolder(QLatin1String(dialog), dir.filePath(QLatin1String(dialog))));
    // Between them, the values below take each form that valuesAsRead() tells apart: rectangles,
    // lists, flags and plain texts.
    WindowMemory::setValue(QStringLiteral("main/geometry"), QRect(10, 20, 800, 500));
    WindowMemory::setValue(QStringLiteral("main/maximized"), true);
    WindowMemory::setValue(QStringLiteral("mainList/widths"), QStringList{"TITLE=300", "PRICE=80"});
    WindowMemory::setValue(QStringLiteral("mainList/order"), QStringList{"PRICE", "TITLE"});
    WindowMemory::setValue(QStringLiteral("mainList/sortColumn"), QStringLiteral("PRICE"));
    WindowMemory::setValue(QStringLiteral("mainList/sortDescending"), true);
    WindowMemory::setValue(QStringLiteral("mainList/pictures"), true);
    WindowMemory::setValue(QStringLiteral("mainList/view"), QStringLiteral("grid"));
    WindowMemory::setValue(QStringLiteral("record/geometry"), QRect(30, 40, 1000, 700));
    WindowMemory::setValue(QStringLiteral("record/maximized"), true);

    const QStringList here = valuesAsRead();
    // An empty value would put the line break directly after the equals sign.
    QVERIFY(!here.join('\n').contains(QStringLiteral("=\n")));
    // Both lists come from valuesAsRead(), one in each process, so they have to agree in order as
    // well as in text.
    QCOMPARE(valuesAfterRestart(), here);
}

// A folder remembered for a dialog and a recent file are kept alike, written as the system
// writes paths (on Windows with "\\", however the caller wrote them); the folder reads back as
// the program writes paths.
void TestSettings::pathsStoredInTheSystemsSeparators() {
    QTemporaryDir dir;
    // The folder has a separator of its own inside, so the conversion shows there too and not only
    // in the temporary path.
    const QString folder = dir.filePath(QStringLiteral("落札/2015"));
    const QString file = folder + QStringLiteral("/r.gvb");
    Settings::setLastFolder(QStringLiteral("register"), folder);
    RecentFiles::add(file);
    QSettings stored(Settings::filePath(), QSettings::NativeFormat);
    // On Windows "落札/2015" is stored as "落札\2015"; on other systems toNativeSeparators() changes
    // nothing and the two forms are the same.
    QCOMPARE(stored.value(QStringLiteral("folders/register")).toString(), QDir::toNativeSeparators(folder));
    QCOMPARE(stored.value(QStringLiteral("recent/files")).toStringList(),
             QStringList{QDir::toNativeSeparators(file)});
    QCOMPARE(Settings::lastFolder(QStringLiteral("register")), folder);
#ifdef Q_OS_WIN
    QVERIFY(!stored.value(QStringLiteral("folders/register")).toString().contains(QLatin1Char('/')));
#endif
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // This has to come before the reader branch: the child returns without running initTestCase(),
    // so it would otherwise read without test mode.
    QStandardPaths::setTestModeEnabled(true);
    // Only the presence of the variable counts, not its value.
    if (qEnvironmentVariableIsSet(kReaderVariable)) {
        QTextStream out(stdout);
        // valuesAfterRestart() decodes the output as UTF-8, so it has to be written that way for
        // names such as "一.gvb" to compare equal.
        out.setEncoding(QStringConverter::Utf8);
        for (const QString& line : valuesAsRead())
            out << line << '\n';
        // The stream writes out what it still holds when it is destroyed by this return, before
        // the process ends.
        return 0;
    }
    TestSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_settings.moc"
