/*
 * Checks how Work turns a platform, major and minor number into an OS kind, and when it puts quote
 * marks round a path. Work::jugeOSPlatform takes no argument, so the version rows reach it through
 * a ScriptedRegistry that lives during the call. Without one, the call answers for the system the
 * test runs on. The quoting rows are plain text in and text out.
 */
#include "ScriptedRegistry.h"
#include "platform/Work.h"

#include <QStandardPaths>
#include <QTest>

class TestOsPlatform : public QObject {
    Q_OBJECT

private slots:
    // Test mode points the standard paths at separate test folders, away from the user's own
    // files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void kindOfVersion_data() {
        QTest::addColumn<int>("platform");
        QTest::addColumn<int>("major");
        QTest::addColumn<int>("minor");
        QTest::addColumn<int>("kind");
        // Platform 1 needs major 4 and one of the minors 0, 10 or 90; a near miss such as 4.3
        // gives OS_NONE instead of the closest kind.
        QTest::newRow("95") << 1 << 4 << 0 << Work::OS_WINDOWS_95;
        QTest::newRow("98") << 1 << 4 << 10 << Work::OS_WINDOWS_98;
        QTest::newRow("Me") << 1 << 4 << 90 << Work::OS_WINDOWS_ME;
        QTest::newRow("9x family, other minor") << 1 << 4 << 3 << Work::OS_NONE;
        QTest::newRow("9x family, major 5") << 1 << 5 << 0 << Work::OS_NONE;
        // Major 4 of platform 2 ignores the minor, while major 5 is decided by it: 0, 1 and 2 have
        // kinds of their own and 3 has none.
        QTest::newRow("NT 4.0") << 2 << 4 << 0 << Work::OS_WINDOWS_NT_4;
        QTest::newRow("NT 4, any minor") << 2 << 4 << 77 << Work::OS_WINDOWS_NT_4;
        QTest::newRow("2000") << 2 << 5 << 0 << Work::OS_WINDOWS_2000;
        QTest::newRow("XP") << 2 << 5 << 1 << Work::OS_WINDOWS_XP;
        QTest::newRow("Server 2003") << 2 << 5 << 2 << Work::OS_WINDOWS_SERVER_2003;
        QTest::newRow("NT 5.3") << 2 << 5 << 3 << Work::OS_NONE;
        QTest::newRow("Vista") << 2 << 6 << 0 << Work::OS_WINDOWS_VISTA;
        // Past 6.0 the exact number no longer matters. Windows reports 6.2 to a program without a
        // matching manifest, so 6.2 and 10.0 have to give the same kind.
        QTest::newRow("7") << 2 << 6 << 1 << Work::OS_WINDOWS_LATER;
        QTest::newRow("10 without a manifest") << 2 << 6 << 2 << Work::OS_WINDOWS_LATER;
        QTest::newRow("10 and 11") << 2 << 10 << 0 << Work::OS_WINDOWS_LATER;
        QTest::newRow("NT 3.51") << 2 << 3 << 51 << Work::OS_NONE;
        QTest::newRow("no Windows") << 0 << 0 << 0 << Work::OS_NONE;
        // The platform number is checked as well: 6.0 alone does not make a Vista.
        QTest::newRow("unknown platform, Vista's version") << 3 << 6 << 0 << Work::OS_NONE;
    }
    void kindOfVersion() {
        QFETCH(int, platform);
        QFETCH(int, major);
        QFETCH(int, minor);
        QFETCH(int, kind);
        // Must be constructed before the call and stay in scope, since it supplies the version.
        ScriptedRegistry registry;
        registry.version = {platform, major, minor};
        QCOMPARE(Work::jugeOSPlatform(), kind);
    }

    void systemWithoutRegistryIsNoWindows() {
#ifdef Q_OS_WIN
        QSKIP("this system is Windows");
#else
        // No ScriptedRegistry here on purpose, so the real system answers.
        QCOMPARE(Work::jugeOSPlatform(), Work::OS_NONE);
#endif
    }

    void spaceChecker_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("blank") << "C:\\Program Files\\Gavelo\\Gavelo.exe"
                               << "\"C:\\Program Files\\Gavelo\\Gavelo.exe\"";
        QTest::newRow("no blank") << "C:\\Gavelo\\Gavelo.exe"
                                  << "C:\\Gavelo\\Gavelo.exe";
        QTest::newRow("quoted already") << "\"C:\\Program Files\\Gavelo.exe\""
                                        << "\"C:\\Program Files\\Gavelo.exe\"";
        // One quote mark does not count as quoted. The blank still asks for quotes, and the whole
        // text is wrapped, which doubles the mark at the front.
        QTest::newRow("opening quote only") << "\"C:\\Program Files\\Gavelo.exe"
                                            << "\"\"C:\\Program Files\\Gavelo.exe\"";
        QTest::newRow("closing quote only") << "C:\\Program Files\\Gavelo.exe\""
                                            << "\"C:\\Program Files\\Gavelo.exe\"\"";
        QTest::newRow("empty") << ""
                               << "";
        // The single character is both the first and the last, yet it must come back unchanged and
        // not be taken for a quoted text.
        QTest::newRow("a lone quote mark") << "\""
                                           << "\"";
    }
    void spaceChecker() {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Work::spaceChecker(text), expected);
    }
};

QTEST_GUILESS_MAIN(TestOsPlatform)
#include "tst_osplatform.moc"
