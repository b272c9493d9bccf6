/*
 * Checks how RegKey writes the .gvb association to the registry and takes it away again, with a
 * recording registry kept in a temporary file. A test builds a ScriptedRegistry first, because its
 * constructor installs it as the registry RegKey will use, then registers or removes, and compares
 * the stored keys, the call log or both with what it expects. The list from association() is the
 * shared model of a full registration, and data rows cut it with mid() to describe partial ones.
 * Around each test, init and cleanup put a desktop association in place and take it out, so tests
 * can also see whether the desktop entry was written.
 */
#include "ScriptedRegistry.h"
#include "platform/RegKey.h"
#include "platform/Work.h"
#include "platform/XdgAssociation.h"

#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace {

// The association as it stands under HKEY_CLASSES_ROOT for a program at that (checked) path.
QStringList association(const QString& program) {
    // The entries stand in the order of creation, because ScriptedRegistry::keys() reports them so
    // and the lists are compared whole. An entry without "=" is a key that has no default value.
    // Other tests rely on the positions: mid(0, 2) is .gvb and gvbfile, mid(1) is everything but
    // the extension key. The command is joined with + rather than arg(), so that its "%1" stays in
    // the text as written.
    return {
        QStringLiteral(".gvb=gvbfile"),
        QStringLiteral("gvbfile=Gavelo DB ファイル"),
        QStringLiteral("gvbfile\\DefaultIcon=%1,1").arg(program),
        QStringLiteral("gvbfile\\Shell"),
        QStringLiteral("gvbfile\\Shell\\Open"),
        QStringLiteral("gvbfile\\Shell\\Open\\Command=") + program + QStringLiteral(" \"%1\""),
    };
}

// Moves entries written relative to the classes root under a longer path, as needed for the user's
// classes: ".gvb=gvbfile" becomes "Software\Classes\.gvb=gvbfile".
QStringList prefixed(const QString& prefix, const QStringList& keys) {
    QStringList out;
    for (const QString& key : keys)
        out << prefix + key;
    return out;
}

// Writes the keys ("path" or "path=value") straight into the file, past the script.
void writeKeys(ScriptedRegistry& registry, RegistryRoot root, const QString& prefix,
               const QStringList& entries) {
    for (const QString& entry : entries) {
        // The path is what stands before the first "="; the value below is all that follows it, so
        // a value may itself contain "=". Going through file() leaves the call log and the step
        // counter untouched.
        const auto key = registry.file().createKey(root, prefix + entry.section('=', 0, 0));
        QVERIFY(key);
        // Without "=" the key is created but gets no default value, which keys() reports
        // differently from an empty one.
        if (entry.contains('='))
            QVERIFY(registry.file().setDefaultValue(*key, entry.section('=', 1)));
        registry.file().closeKey(*key);
    }
}

} // namespace

// Qt Test runs init and cleanup around each test function, and around each data row of one, so no
// row sees desktop files left by another.
class TestRegKey : public QObject {
    Q_OBJECT

    // Every test gets its own desktop folders, so nothing lands in the user's.
    std::unique_ptr<QTemporaryDir> desktopDir_;
    // Owned here; DesktopAssociation is only handed the raw pointer, so the object has to outlive
    // its time as the instance.
    std::unique_ptr<XdgAssociation> desktop_;

    bool desktopInstalled() const { return QFile::exists(desktop_->desktopEntryPath()); }

private slots:
    // Sends whatever is looked up through QStandardPaths to test locations, beside the folders
    // that init passes explicitly.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        desktopDir_ = std::make_unique<QTemporaryDir>();
        desktop_ = std::make_unique<XdgAssociation>(desktopDir_->filePath(QStringLiteral("data")),
                                                    desktopDir_->filePath(QStringLiteral("config")));
        // The instance is set only after both objects have been replaced, so it points to the
        // association of the current test.
        DesktopAssociation::setInstance(desktop_.get());
    }
    // Taken out before the next init destroys the object, or the instance would point to a deleted
    // one in between.
    void cleanup() { DesktopAssociation::setInstance(nullptr); }

    // The boundary lies between Server 2003 and Vista: kinds before it register for the whole
    // machine, Vista and later for the user alone.
    void classesLocationOfKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("perUser");
        QTest::newRow("none") << Work::OS_NONE << false;
        QTest::newRow("95") << Work::OS_WINDOWS_95 << false;
        QTest::newRow("NT 4") << Work::OS_WINDOWS_NT_4 << false;
        QTest::newRow("XP") << Work::OS_WINDOWS_XP << false;
        QTest::newRow("Server 2003") << Work::OS_WINDOWS_SERVER_2003 << false;
        QTest::newRow("Vista") << Work::OS_WINDOWS_VISTA << true;
        QTest::newRow("7 to 11") << Work::OS_WINDOWS_LATER << true;
    }
    void classesLocationOfKind() {
        QFETCH(int, kind);
        QFETCH(bool, perUser);
        ScriptedRegistry registry;

        QVERIFY(RegKey::createRegKeyGvb(kind));

        const QStringList expected = association(registry.program);
        if (perUser) {
            // The two parent keys come first because creating the first key below them brings them
            // into being. They carry no value.
            QCOMPARE(registry.keys(RegistryRoot::CurrentUser),
                     QStringList({"Software", "Software\\Classes"}) +
                         prefixed("Software\\Classes\\", expected));
            // The other root is compared as well, so a registration written to both places would
            // fail.
            QCOMPARE(registry.keys(RegistryRoot::ClassesRoot), QStringList());
        } else {
            QCOMPARE(registry.keys(RegistryRoot::ClassesRoot), expected);
            QCOMPARE(registry.keys(RegistryRoot::CurrentUser), QStringList());
        }
        QVERIFY(desktopInstalled());
    }

    // Pins the whole call sequence: a key is closed before the next is created, Shell and
    // Shell\Open get no value, and the change is announced once, after the last close.
    void eachKeyCreatedSetAndClosedInOrder() {
        ScriptedRegistry registry;
        QVERIFY(RegKey::createRegKeyGvb(Work::OS_WINDOWS_VISTA));
        const QString program = registry.program;
        QCOMPARE(registry.calls, QStringList({
                                     "create Software\\Classes\\.gvb",
                                     "set gvbfile",
                                     "close",
                                     "create Software\\Classes\\gvbfile",
                                     "set Gavelo DB ファイル",
                                     "close",
                                     "create Software\\Classes\\gvbfile\\DefaultIcon",
                                     "set " + program + ",1",
                                     "close",
                                     "create Software\\Classes\\gvbfile\\Shell",
                                     "close",
                                     "create Software\\Classes\\gvbfile\\Shell\\Open",
                                     "close",
                                     "create Software\\Classes\\gvbfile\\Shell\\Open\\Command",
                                     "set " + program + " \"%1\"",
                                     "close",
                                     "announce",
                                 }));
    }

    // A path with a blank gets quotes, one without stays bare, and one already quoted is not
    // quoted twice. In the last row the quotes inside the raw string belong to the path.
    void programPathThroughSpaceChecker_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("written");
        QTest::newRow("blank") << R"(C:\Program Files\Gavelo\Gavelo.exe)"
                               << R"("C:\Program Files\Gavelo\Gavelo.exe")";
        QTest::newRow("no blank") << R"(C:\Tools\Gavelo.exe)"
                                  << R"(C:\Tools\Gavelo.exe)";
        QTest::newRow("quoted") << R"("C:\Program Files\Gavelo.exe")"
                                << R"("C:\Program Files\Gavelo.exe")";
    }
    void programPathThroughSpaceChecker() {
        QFETCH(QString, program);
        QFETCH(QString, written);
        ScriptedRegistry registry;
        registry.program = program;

        QVERIFY(RegKey::createRegKeyGvb(Work::OS_NONE));

        const QStringList keys = registry.keys(RegistryRoot::ClassesRoot);
        // The quotes enclose the path only, so the icon index follows them: "C:\Program
        // Files\Gavelo\Gavelo.exe",1.
        QVERIFY(keys.contains("gvbfile\\DefaultIcon=" + written + ",1"));
        QVERIFY(keys.contains("gvbfile\\Shell\\Open\\Command=" + written + " \"%1\""));
    }

    void stopsAtRefusedStep_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<QStringList>("kept");
        const QStringList all = association(QStringLiteral("/opt/gavelo/gavelo"));
        // Steps count creates, sets and closes: .gvb takes 1 to 3, gvbfile 4 to 6, DefaultIcon 7
        // to 9, Shell 10 and 11, Shell\Open 12 and 13, Command 14 to 16.
        QTest::newRow("create .gvb") << 1 << QStringList();
        QTest::newRow("set .gvb") << 2 << QStringList({".gvb"});
        // The refusal comes after the value was set, so gvbfile is kept complete. A refused set,
        // as in step 8, leaves its key without a value instead.
        QTest::newRow("close gvbfile") << 6 << all.mid(0, 2);
        QTest::newRow("set DefaultIcon") << 8 << all.mid(0, 2) + QStringList({"gvbfile\\DefaultIcon"});
        QTest::newRow("create Shell\\Open") << 12 << all.mid(0, 4);
        QTest::newRow("set Command") << 15 << all.mid(0, 5) + QStringList({"gvbfile\\Shell\\Open\\Command"});
        // Every key is in place here, yet the registration still has to report failure and leave
        // the desktop entry unwritten.
        QTest::newRow("close Command") << 16 << all;
    }
    void stopsAtRefusedStep() {
        QFETCH(int, step);
        QFETCH(QStringList, kept);
        ScriptedRegistry registry;
        registry.refusedStep = step;

        QVERIFY(!RegKey::createRegKeyGvb(Work::OS_NONE));

        QCOMPARE(registry.keys(RegistryRoot::ClassesRoot), kept);
        // Nothing after the refused step is tried; a key left open by it is still closed.
        const QString last = registry.calls.last();
        // A refused create or close is the last call. A refused set is followed by one close: with
        // step 8 the log holds nine calls. This also rules out an announcement after a failure.
        QVERIFY2(registry.calls.size() == step || (registry.calls.size() == step + 1 && last == "close"),
                 qPrintable(registry.calls.join(" | ")));
        QVERIFY(!desktopInstalled());
    }

    // An empty program path has to be noticed before the first key is created, as the empty log
    // shows.
    void unknownProgramPathWritesNothing() {
        ScriptedRegistry registry;
        registry.program.clear();
        QVERIFY(!RegKey::createRegKeyGvb(Work::OS_NONE));
        QCOMPARE(registry.calls, QStringList());
    }

    void registerTwiceKeepsOtherValuesAndSubkeys() {
        ScriptedRegistry registry;
        QVERIFY(RegKey::createRegKeyGvb(Work::OS_NONE));
        const auto edit = registry.file().createKey(RegistryRoot::ClassesRoot, "gvbfile\\Shell\\Edit");
        QVERIFY(edit && registry.file().setDefaultValue(*edit, "edit") && registry.file().closeKey(*edit));
        registry.program = "/usr/local/bin/gavelo";

        QVERIFY(RegKey::createRegKeyGvb(Work::OS_NONE));

        QStringList expected = association(registry.program);
        // Edit stays last because registering again reuses the existing keys, which keep their
        // places in the order of creation; only the values that name the program change.
        expected.append("gvbfile\\Shell\\Edit=edit");
        QCOMPARE(registry.keys(RegistryRoot::ClassesRoot), expected);
    }

    void removal_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<int>("deletes");
        const QStringList all = association(QStringLiteral("/opt/gavelo/gavelo"));
        QTest::newRow("registered") << Work::OS_NONE << all + QStringList({".txt"}) << true
                                    << QStringList({".txt"}) << 2;
        QTest::newRow("nothing registered")
            << Work::OS_NONE << QStringList({".txt"}) << false << QStringList({".txt"}) << 1;
        // The extension key goes first, so it is gone although the missing type key makes the
        // result false. In the next row the first delete already fails, and the type key is left
        // alone.
        QTest::newRow("type key missing") << Work::OS_NONE << all.mid(0, 1) << false << QStringList() << 2;
        QTest::newRow("extension key missing") << Work::OS_NONE << all.mid(1) << false << all.mid(1) << 1;
    }
    void removal() {
        QFETCH(int, kind);
        QFETCH(QStringList, before);
        QFETCH(bool, result);
        QFETCH(QStringList, after);
        QFETCH(int, deletes);
        ScriptedRegistry registry;
        const RegistryRoot root = RegKey::classesRoot(kind);
        writeKeys(registry, root, {}, before);
        registry.calls.clear();

        QCOMPARE(RegKey::deleteRegKeyGvb(kind), result);

        QCOMPARE(registry.keys(root), after);
        // The log holds every recorded call, so the count also shows that no announcement is made
        // for this kind.
        QCOMPARE(registry.calls.size(), deletes);
    }

    // From Vista on the keys go from the user's classes and from the machine's, which an earlier
    // version may have written.
    void perUserRemoval_data() {
        QTest::addColumn<QStringList>("user");
        QTest::addColumn<QStringList>("machine");
        QTest::addColumn<int>("refusedStep");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("userAfter");
        QTest::addColumn<QStringList>("machineAfter");
        const QStringList all = association(QStringLiteral("/opt/gavelo/gavelo"));
        const QStringList other = {".txt=txtfile"};
        QTest::newRow("the user's") << all + other << other << 0 << true << other << other;
        QTest::newRow("the machine's") << other << all << 0 << true << other << QStringList();
        QTest::newRow("both") << all << all + other << 0 << true << QStringList() << other;
        // A missing extension key does not stop the removal here, unlike in the "extension key
        // missing" row of removal().
        QTest::newRow("only the type key")
            << all.mid(1) << QStringList() << 0 << true << QStringList() << QStringList();
        QTest::newRow("nothing") << other << other << 0 << false << other << other;
        // The user's two deletes are steps 1 and 2, so step 3 is the machine's first. The user's
        // keys are gone by then, so the change is announced although the result is false.
        QTest::newRow("the machine's refused") << all << all << 3 << false << QStringList() << all;
        // A refusal at the user's first delete ends the removal before the machine's keys are
        // touched.
        QTest::newRow("the user's refused") << all << all << 1 << false << all << all;
    }
    void perUserRemoval() {
        QFETCH(QStringList, user);
        QFETCH(QStringList, machine);
        QFETCH(int, refusedStep);
        QFETCH(bool, result);
        QFETCH(QStringList, userAfter);
        QFETCH(QStringList, machineAfter);
        ScriptedRegistry registry;
        const QString classes = QStringLiteral("Software\\Classes\\");
        writeKeys(registry, RegistryRoot::CurrentUser, classes, user);
        writeKeys(registry, RegistryRoot::ClassesRoot, {}, machine);
        registry.calls.clear();
        // The counter still stands at 0, as writeKeys went past it, so 1 means the first delete.
        registry.refusedStep = refusedStep;

        QCOMPARE(RegKey::deleteRegKeyGvb(Work::OS_WINDOWS_LATER), result);

        // Both parent keys remain even when userAfter is empty: removal takes the association's
        // keys, not the classes key that held them.
        QCOMPARE(registry.keys(RegistryRoot::CurrentUser),
                 QStringList({"Software", "Software\\Classes"}) + prefixed(classes, userAfter));
        QCOMPARE(registry.keys(RegistryRoot::ClassesRoot), machineAfter);
        // The shell hears of it whenever a key went.
        QCOMPARE(registry.calls.contains("announce"), user != userAfter || machine != machineAfter);
    }

    // Registering writes a desktop entry and removal has to take away that and the MIME package,
    // which desktopInstalled() does not look at.
    void removalTakesTheDesktopFilesAway() {
        ScriptedRegistry registry;
        QVERIFY(RegKey::createRegKeyGvb(Work::OS_NONE));
        QVERIFY(desktopInstalled());
        QVERIFY(RegKey::deleteRegKeyGvb(Work::OS_NONE));
        QVERIFY(!desktopInstalled());
        QVERIFY(!QFile::exists(desktop_->mimePackagePath()));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestRegKey)
#include "tst_regkey.moc"
