/*
 * Runs XdgAssociation against temporary folders and checks the files it writes: the MIME package,
 * the desktop entry and the user's list of default applications. The simple tests use an
 * association with just a data and a config folder. Others build a pretend installation with its
 * own desktop entry and a PATH of one folder, to see when that entry is used in place of files of
 * the user's own. In both cases remove() has to undo what install() did and leave foreign content
 * as it was.
 */
#include "platform/XdgAssociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A missing file reads as empty text, so tests that care about the difference ask QFile::exists as
// well.
QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    // QFile does not create folders, so the parent has to be made first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

// The execute bit matters: a lookup on PATH passes over files without it.
void writeProgram(const QString& path) {
    writeText(path, "#!/bin/sh\n");
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

} // namespace

// The fixture sets up new folders for each data row and puts PATH back afterwards, since some
// tests replace it for the whole process.
class TestXdgAssociation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Knows no folder of installations explicitly; tests that need one use withInstallation()
    // instead.
    std::unique_ptr<XdgAssociation> xdg_;
    // Read when the test object is made, before a test can change the variable.
    QByteArray path_ = qgetenv("PATH");

    // Programs in bin/ (the only folder on PATH), build/ and opt/My Tools/, and a link to
    // bin/gavelo in link/; an installation's desktop entry with that Exec line ("{dir}" standing
    // for the temporary folder) in installedIn/ (system/ for all users, share/ for the user's
    // own); the association reads system/ as the data folder of installations for all users.
    std::unique_ptr<XdgAssociation> withInstallation(const QString& installedIn, const QString& exec) const {
        for (const char* name : {"bin/gavelo", "bin/gavelo-other", "build/gavelo", "opt/My Tools/gavelo"})
            writeProgram(dir_->filePath(QString::fromUtf8(name)));
        QDir().mkpath(dir_->filePath(QStringLiteral("link")));
        // Makes link/gavelo a link to bin/gavelo: another path to the same file.
        QFile::link(dir_->filePath(QStringLiteral("bin/gavelo")),
                    dir_->filePath(QStringLiteral("link/gavelo")));
        // With bin/ alone on PATH the name "gavelo" cannot resolve to a program installed on the
        // test machine. Desktop tools looked up through PATH are hidden as well.
        qputenv("PATH", dir_->filePath(QStringLiteral("bin")).toLocal8Bit());
        // The action group comes first and has an Exec line of its own. Code that took the first
        // Exec in the file would find gavelo-other instead of the line in [Desktop Entry].
        writeText(
            installedEntryPath(installedIn),
            "[Desktop Action New]\nExec=gavelo-other\n\n[Desktop Entry]\nType=Application\nName=Gavelo\n"
            "Exec=" +
                QString(exec).replace(QStringLiteral("{dir}"), dir_->path()) + "\n");
        // The folder "empty" is never created and stands before system/, so the search has to go
        // on past a data folder that has nothing to offer.
        return std::make_unique<XdgAssociation>(
            dir_->filePath(QStringLiteral("share")), dir_->filePath(QStringLiteral("config")),
            QStringList{dir_->filePath(QStringLiteral("empty")), dir_->filePath(QStringLiteral("system"))});
    }
    // Gives the place of the installation's entry, which differs by its file name from the one the
    // association writes itself; both can lie in the same folder.
    QString installedEntryPath(const QString& installedIn) const {
        return dir_->filePath(installedIn + QStringLiteral("/applications/") +
                              XdgAssociation::INSTALLED_DESKTOP_ID);
    }

private slots:
    void initTestCase() {
#ifdef Q_OS_WIN
        // The program uses the freedesktop association on Linux only (Windows keeps file types in
        // the registry): its program lookup by name and through links follows Linux's rules.
        QSKIP("the freedesktop association serves Linux desktops only");
#endif
    }
    // Nothing below the temporary folder exists yet, so install() has to create share/ and config/
    // itself.
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        xdg_ = std::make_unique<XdgAssociation>(dir_->filePath(QStringLiteral("share")),
                                                dir_->filePath(QStringLiteral("config")));
    }
    void cleanup() {
        qputenv("PATH", path_);
    }

    void installWritesTheThreeFiles_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("execLine");
        QTest::newRow("plain path stands bare") << "/usr/bin/gavelo"
                                                << "Exec=/usr/bin/gavelo %f";
        // The quotes enclose the path alone; %f stays outside, because a field code has no defined
        // meaning inside a quoted argument.
        QTest::newRow("path with a blank is quoted") << "/opt/My Tools/gavelo"
                                                     << R"(Exec="/opt/My Tools/gavelo" %f)";
    }
    void installWritesTheThreeFiles() {
        QFETCH(QString, program);
        QFETCH(QString, execLine);
        QVERIFY(xdg_->install(program));

        const QString package = readText(xdg_->mimePackagePath());
        QVERIFY(package.contains(R"(<mime-type type="application/x-gavelo-db">)"));
        QVERIFY(package.contains(R"(<glob pattern="*.gvb"/>)"));

        // Split into lines so that contains() compares whole lines and a longer Exec line cannot
        // pass by accident.
        const QStringList entry = readText(xdg_->desktopEntryPath()).split('\n');
        QCOMPARE(entry.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY2(entry.contains(execLine), qPrintable(entry.join('\n')));
        QVERIFY(entry.contains("MimeType=application/x-gavelo-db;"));
        QVERIFY(entry.contains("Type=Application"));

        // Where the desktop's checker is installed, the entry must pass it.
        const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (!validator.isEmpty()) {
            QProcess check;
            check.start(validator, {xdg_->desktopEntryPath()});
            QVERIFY(check.waitForFinished());
            const QByteArray said = check.readAllStandardOutput() + check.readAllStandardError();
            // The checker can print warnings and still exit with 0, so any output counts as a
            // failure too.
            QVERIFY2(check.exitCode() == 0 && said.isEmpty(), said.constData());
        }

        // The file did not exist before, so it starts with the section header, without the blank
        // line that sets a new section off from older ones.
        QCOMPARE(readText(xdg_->mimeAppsListPath()),
                 QStringLiteral("[Default Applications]\napplication/x-gavelo-db=gavelo.desktop;\n"));

        // Where the desktop's tool is installed, it must have taken the package in.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QVERIFY(readText(dir_->filePath(QStringLiteral("share/mime/globs2")))
                        .contains(QStringLiteral("application/x-gavelo-db:*.gvb")));
    }

    // Expected values are the text as it stands in the file. Two layers add up there: quoting of
    // the argument, which puts a backslash before some characters, and escaping of the entry's
    // string values, which doubles each of those backslashes.
    void execArgument_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "/usr/bin/gavelo"
                               << "/usr/bin/gavelo";
        // Characters with no special meaning, letters beyond ASCII included, must not cause
        // quoting.
        QTest::newRow("other characters outside the reserved set")
            << QStringLiteral("/opt/gavelo-1.0_x+y,z@host:日本/gavelo")
            << QStringLiteral("/opt/gavelo-1.0_x+y,z@host:日本/gavelo");
        QTest::newRow("blank") << "/opt/a b/gavelo"
                               << R"("/opt/a b/gavelo")";
        // The quote mark first becomes \" and then \\" in the file; the dollar sign likewise ends
        // up as \\$.
        QTest::newRow("quote and dollar") << R"(/opt/"x"$HOME/gavelo)"
                                          << R"("/opt/\\"x\\"\\$HOME/gavelo")";
        // A backslash grows to two by quoting and to four by escaping, while the backquote gets
        // two backslashes in front.
        QTest::newRow("backslash and backquote") << R"(/opt/a\b`c/gavelo)"
                                                 << R"("/opt/a\\\\b\\`c/gavelo")";
        // A percent sign is doubled because it would otherwise begin a field code, but it does not
        // by itself call for quotes.
        QTest::newRow("percent alone stays bare") << "/opt/100%/gavelo"
                                                  << "/opt/100%%/gavelo";
        QTest::newRow("percent in a quoted path") << "/opt/100% sure/gavelo"
                                                  << R"("/opt/100%% sure/gavelo")";
        // The tilde needs the quotes but no backslash, like the apostrophe and the shell
        // characters below.
        QTest::newRow("tilde") << "/opt/~user/gavelo"
                               << R"("/opt/~user/gavelo")";
        QTest::newRow("apostrophe") << "/opt/it's/gavelo"
                                    << "\"/opt/it's/gavelo\"";
        QTest::newRow("shell characters") << "/opt/a;b|c&d/gavelo"
                                          << R"("/opt/a;b|c&d/gavelo")";
        // The program path holds a real tab, whereas the raw string expects a backslash and a t.
        // It belongs to the string layer alone, so there is one backslash and not two.
        QTest::newRow("tab") << "/opt/a\tb/gavelo"
                             << R"("/opt/a\tb/gavelo")";
    }
    void execArgument() {
        QFETCH(QString, program);
        QFETCH(QString, argument);
        QCOMPARE(XdgAssociation::execArgument(program), argument);
    }

    // "before" is used twice: as the starting content and as what remove() must restore to the
    // letter.
    void mimeAppsListOfTheUserIsKept_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("installed");
        // The new section goes to the end after one blank line, and both have to vanish again on
        // removal.
        QTest::newRow("other sections")
            << "[Added Associations]\ntext/plain=editor.desktop;\n"
            << "[Added Associations]\ntext/plain=editor.desktop;\n\n"
               "[Default Applications]\napplication/x-gavelo-db=gavelo.desktop;\n";
        // The line joins the existing section at its end, ahead of the blank line, and no second
        // section of that name appears.
        QTest::newRow("other defaults")
            << "[Default Applications]\ntext/plain=editor.desktop;\n\n[Added "
               "Associations]\nimage/png=viewer.desktop;\n"
            << "[Default "
               "Applications]\ntext/plain=editor.desktop;\napplication/x-gavelo-db=gavelo.desktop;\n\n"
               "[Added Associations]\nimage/png=viewer.desktop;\n";
        // Ours goes to the front, where it takes precedence; the earlier handler stays behind it
        // and is alone again after removal.
        QTest::newRow("our type with another handler")
            << "[Default Applications]\napplication/x-gavelo-db=sqlitebrowser.desktop;\n"
            << "[Default Applications]\napplication/x-gavelo-db=gavelo.desktop;sqlitebrowser.desktop;\n";
    }
    void mimeAppsListOfTheUserIsKept() {
        QFETCH(QString, before);
        QFETCH(QString, installed);
        writeText(xdg_->mimeAppsListPath(), before);

        QVERIFY(xdg_->install(QStringLiteral("/usr/bin/gavelo")));
        QCOMPARE(readText(xdg_->mimeAppsListPath()), installed);
        // Installing again must not add a second handler, section or blank line.
        QVERIFY(xdg_->install(QStringLiteral("/usr/bin/gavelo")));
        QCOMPARE(readText(xdg_->mimeAppsListPath()), installed);

        QVERIFY(xdg_->remove());
        QCOMPARE(readText(xdg_->mimeAppsListPath()), before);
    }

    void removeTakesOurFilesAway() {
        // An entry of another program in the same folder, to show that remove() deletes by file
        // and not by folder.
        writeText(dir_->filePath(QStringLiteral("share/applications/editor.desktop")), "[Desktop Entry]\n");
        QVERIFY(xdg_->install(QStringLiteral("/usr/bin/gavelo")));

        QVERIFY(xdg_->remove());

        QVERIFY(!QFile::exists(xdg_->mimePackagePath()));
        QVERIFY(!QFile::exists(xdg_->desktopEntryPath()));
        // The list held nothing but our line, so the file itself goes instead of staying behind
        // empty.
        QVERIFY(!QFile::exists(xdg_->mimeAppsListPath()));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("share/applications/editor.desktop"))));
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QVERIFY(!readText(dir_->filePath(QStringLiteral("share/mime/globs2")))
                         .contains(QStringLiteral("*.gvb")));
    }

    void removeWithNothingInstalledChangesNothing() {
        // Having nothing to remove counts as success, and no folder or empty file may be created
        // on the way.
        QVERIFY(xdg_->remove());
        QVERIFY(QDir(dir_->path()).isEmpty());
    }

    // An installation in system/ (or in the user's share/), whose desktop entry starts the
    // program on the path in bin/ (PATH is set to bin/ alone).
    void installedEntryIsUsedForTheInstalledProgramOnly_data() {
        QTest::addColumn<QString>("installedIn");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("desktopId");
        const QString installed = XdgAssociation::INSTALLED_DESKTOP_ID;
        const QString own = XdgAssociation::DESKTOP_ID;
        QTest::newRow("by name on the path") << "system"
                                             << "gavelo %f"
                                             << "bin/gavelo" << installed;
        // In a desktop entry \s stands for a blank, so the quoted path has to be unescaped to "My
        // Tools" before it can match the program.
        QTest::newRow("by full path, quoted") << "system"
                                              << R"("{dir}/opt/My\sTools/gavelo" %f)"
                                              << "opt/My Tools/gavelo" << installed;
        // The link must be followed to bin/gavelo before the two paths are compared.
        QTest::newRow("through a link to it") << "system"
                                              << "gavelo %f"
                                              << "link/gavelo" << installed;
        QTest::newRow("in the user's folders") << "share"
                                               << "{dir}/bin/gavelo %f"
                                               << "bin/gavelo" << installed;
        // The file name is the same but the file is another one, so comparing names would give the
        // wrong answer.
        QTest::newRow("a copy elsewhere") << "system"
                                          << "gavelo %f"
                                          << "build/gavelo" << own;
        // The entry's program does exist on PATH, yet it is not the one being registered.
        QTest::newRow("entry starts another program") << "system"
                                                      << "gavelo-other %f"
                                                      << "bin/gavelo" << own;
        // A command that resolves to no file matches no program, so the association falls back to
        // its own entry.
        QTest::newRow("program gone") << "system"
                                      << "missing %f"
                                      << "bin/gavelo" << own;
    }
    void installedEntryIsUsedForTheInstalledProgramOnly() {
        QFETCH(QString, installedIn);
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QFETCH(QString, desktopId);
        const auto xdg = withInstallation(installedIn, exec);

        QVERIFY(xdg->install(dir_->filePath(program)));

        QCOMPARE(readText(xdg->mimeAppsListPath()),
                 QStringLiteral("[Default Applications]\napplication/x-gavelo-db=%1;\n").arg(desktopId));
        // The installation brings the type and the entry; the user's copies would list it twice.
        const bool ownFiles = desktopId == XdgAssociation::DESKTOP_ID;
        // Both files go together: written when our own id is the handler, left out when the
        // installation's id is.
        QCOMPARE(QFile::exists(xdg->desktopEntryPath()), ownFiles);
        QCOMPARE(QFile::exists(xdg->mimePackagePath()), ownFiles);

        QVERIFY(xdg->remove());
        QVERIFY(!QFile::exists(xdg->mimeAppsListPath()));
        QVERIFY(!QFile::exists(xdg->desktopEntryPath()));
        // The installation's own entry is none of the association's business.
        QVERIFY(QFile::exists(installedEntryPath(installedIn)));
    }

    // Registers a copy first and the installed program second, with a foreign handler in the list
    // from the start. The second install has to clear away what the first one wrote.
    void associationOfACopyGivesWayToTheInstalledProgram() {
        const auto xdg = withInstallation(QStringLiteral("system"), QStringLiteral("gavelo %f"));
        writeText(xdg->mimeAppsListPath(),
                  "[Default Applications]\napplication/x-gavelo-db=viewer.desktop;\n");

        QVERIFY(xdg->install(dir_->filePath(QStringLiteral("build/gavelo"))));
        QVERIFY(QFile::exists(xdg->desktopEntryPath()));
        QVERIFY(xdg->install(dir_->filePath(QStringLiteral("bin/gavelo"))));

        QVERIFY(!QFile::exists(xdg->desktopEntryPath()));
        QVERIFY(!QFile::exists(xdg->mimePackagePath()));
        // Our own id from the first install must be gone, not pushed to second place, while the
        // foreign handler stays.
        QCOMPARE(readText(xdg->mimeAppsListPath()),
                 QStringLiteral("[Default Applications]\napplication/x-gavelo-db=%1;viewer.desktop;\n")
                     .arg(XdgAssociation::INSTALLED_DESKTOP_ID));
        QVERIFY(xdg->remove());
        QCOMPARE(readText(xdg->mimeAppsListPath()),
                 QStringLiteral("[Default Applications]\napplication/x-gavelo-db=viewer.desktop;\n"));
    }

    void unwritableFolderFailsInstall() {
        // A plain file now takes the place of the data folder, so no folder can be made below it.
        // The config folder is not blocked, so the failure has to be reported from the data side.
        writeText(dir_->filePath(QStringLiteral("share")), "a file where the folder should be");
        QVERIFY(!xdg_->install(QStringLiteral("/usr/bin/gavelo")));
    }
};

QTEST_GUILESS_MAIN(TestXdgAssociation)
#include "tst_xdgassociation.moc"
