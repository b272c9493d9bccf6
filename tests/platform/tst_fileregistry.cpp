/*
 * Drives FileRegistry through creating, setting, closing and deleting keys, then compares what it
 * lists afterwards as flat text lines. All tests share one temporary folder and, but for the last,
 * one file path, so the file is removed before each test to give it an empty start. A handle from
 * createKey is passed to setDefaultValue and closeKey, and a refused call shows as a false result.
 * Damaged content and a blocked folder are set up by hand to see that the calls fail.
 */
#include "platform/FileRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The registry file of systems without a registry keeps the rules the association relies on.
class TestFileRegistry : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    // The fixture does not make the config folder, so a registry has to create it on its first
    // write.
    QString path() const { return dir_.filePath(QStringLiteral("config/registry.json")); }

    // Gives "path=value", or the bare path for a key without a default value. The registry's order
    // is kept, so comparing the lists also checks that keys come in order of creation.
    static QStringList keys(const FileRegistry& registry, RegistryRoot root) {
        QStringList out;
        const auto entries = registry.keys(root).value();
        for (const auto& e : entries)
            out << (e.value ? e.path + QLatin1Char('=') + *e.value : e.path);
        return out;
    }

private slots:
    void init() { QFile::remove(path()); }

    void keysSurviveInTheFileAndMatchWithoutCase() {
        {
            // This scope ends the first registry, so the second one can know the key from the file
            // alone.
            FileRegistry registry(path());
            const auto key = registry.createKey(RegistryRoot::ClassesRoot, "gvbfile\\Shell\\Open");
            QVERIFY(key);
            QVERIFY(registry.setDefaultValue(*key, "first"));
            QVERIFY(registry.closeKey(*key));
        }
        FileRegistry registry(path());
        // Only the case differs, so this must open the existing key: the value is replaced, while
        // the spelling of the first creation stays.
        const auto again = registry.createKey(RegistryRoot::ClassesRoot, "GVBFILE\\shell\\open");
        QVERIFY(again);
        QVERIFY(registry.setDefaultValue(*again, "second"));
        QVERIFY(registry.closeKey(*again));

        QCOMPARE(keys(registry, RegistryRoot::ClassesRoot),
                 QStringList({"gvbfile", "gvbfile\\Shell", "gvbfile\\Shell\\Open=second"}));
        QCOMPARE(keys(registry, RegistryRoot::CurrentUser), QStringList());
    }

    void closedOrDeletedKeyTakesNoValue() {
        FileRegistry registry(path());
        const auto closed = registry.createKey(RegistryRoot::CurrentUser, "Software\\A");
        QVERIFY(closed && registry.closeKey(*closed));
        // A handle is spent after its first close; closing it again is an error.
        QVERIFY(!registry.closeKey(*closed));
        QVERIFY(!registry.setDefaultValue(*closed, "late"));

        const auto open = registry.createKey(RegistryRoot::CurrentUser, "Software\\B");
        // The key is deleted while its handle is still open, and the handle must die with it.
        QVERIFY(registry.deleteTree(RegistryRoot::CurrentUser, "Software\\B"));
        QVERIFY(!registry.setDefaultValue(*open, "gone"));
        QCOMPARE(keys(registry, RegistryRoot::CurrentUser), QStringList({"Software", "Software\\A"}));
    }

    void deleteTreeTakesSubkeysOnly() {
        FileRegistry registry(path());
        // "gvbfile2" starts with the text "gvbfile" but is a sibling, so a delete by bare prefix
        // would wrongly take it too.
        for (const char* p : {"gvbfile\\Shell\\Open\\Command", "gvbfile2", ".gvb"}) {
            const auto key = registry.createKey(RegistryRoot::ClassesRoot, p);
            QVERIFY(key && registry.closeKey(*key));
        }
        QVERIFY(registry.deleteTree(RegistryRoot::ClassesRoot, "GvbFile"));
        QCOMPARE(keys(registry, RegistryRoot::ClassesRoot), QStringList({"gvbfile2", ".gvb"}));
        QVERIFY(!registry.deleteTree(RegistryRoot::ClassesRoot, "gvbfile"));
        QVERIFY(!registry.deleteTree(RegistryRoot::CurrentUser, ".gvb"));
    }

    void invalidPathsAreRefused_data() {
        QTest::addColumn<QString>("keyPath");
        QTest::newRow("empty") << "";
        QTest::newRow("leading backslash") << "\\gvbfile";
        QTest::newRow("trailing backslash") << "gvbfile\\";
        QTest::newRow("empty name between") << "gvbfile\\\\Shell";
    }
    void invalidPathsAreRefused() {
        QFETCH(QString, keyPath);
        FileRegistry registry(path());
        QVERIFY(!registry.createKey(RegistryRoot::ClassesRoot, keyPath));
        QVERIFY(!registry.deleteTree(RegistryRoot::ClassesRoot, keyPath));
        // A refused path must not even leave an empty registry file behind.
        QVERIFY(!QFile::exists(path()));
    }

    void unreadableFileIsLeftAlone() {
        QDir().mkpath(QFileInfo(path()).absolutePath());
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not json");
        file.close();

        // Content that does not parse is an error, not an empty registry; otherwise the next write
        // would wipe the file.
        FileRegistry registry(path());
        QVERIFY(!registry.createKey(RegistryRoot::ClassesRoot, ".gvb"));
        QVERIFY(!registry.deleteTree(RegistryRoot::ClassesRoot, ".gvb"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("not json"));
    }

    void unwritableFolderFailsTheStep() {
        // A plain file where the folder of the registry file should be.
        const QString blocker = dir_.filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        FileRegistry registry(blocker + QStringLiteral("/registry.json"));
        QVERIFY(!registry.createKey(RegistryRoot::ClassesRoot, ".gvb"));
    }
};

QTEST_GUILESS_MAIN(TestFileRegistry)
#include "tst_fileregistry.moc"
