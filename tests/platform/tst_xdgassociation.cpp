#include "XdgAssociation.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString readText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

void writeText(const QString& path, const QString& text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text.toUtf8());
}

} // namespace

class TestXdgAssociation : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<XdgAssociation> xdg_;

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        xdg_ = std::make_unique<XdgAssociation>(dir_->filePath(QStringLiteral("share")),
                                                dir_->filePath(QStringLiteral("config")));
    }

    void installWritesTheThreeFiles() {
        QVERIFY(xdg_->install(QStringLiteral("/opt/My Tools/gavelo")));

        const QString package = readText(xdg_->mimePackagePath());
        QVERIFY(package.contains(R"(<mime-type type="application/x-gavelo-db">)"));
        QVERIFY(package.contains(R"(<glob pattern="*.gvb"/>)"));

        const QStringList entry = readText(xdg_->desktopEntryPath()).split('\n');
        QCOMPARE(entry.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY(entry.contains(R"(Exec="/opt/My Tools/gavelo" %f)"));
        QVERIFY(entry.contains("MimeType=application/x-gavelo-db;"));
        QVERIFY(entry.contains("Type=Application"));

        QCOMPARE(readText(xdg_->mimeAppsListPath()),
                 QStringLiteral("[Default Applications]\napplication/x-gavelo-db=gavelo.desktop;\n"));

        // Where the desktop's tool is installed, it must have taken the package in.
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QVERIFY(readText(dir_->filePath(QStringLiteral("share/mime/globs2")))
                        .contains(QStringLiteral("application/x-gavelo-db:*.gvb")));
    }

    void execArgument_data() {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("argument");
        QTest::newRow("plain") << "/usr/bin/gavelo"
                               << R"("/usr/bin/gavelo")";
        QTest::newRow("blank") << "/opt/a b/gavelo"
                               << R"("/opt/a b/gavelo")";
        QTest::newRow("quote and dollar") << R"(/opt/"x"$HOME/gavelo)"
                                          << R"("/opt/\\"x\\"\\$HOME/gavelo")";
        QTest::newRow("backslash and backquote") << R"(/opt/a\b`c/gavelo)"
                                                 << R"("/opt/a\\\\b\\`c/gavelo")";
        QTest::newRow("percent") << "/opt/100%/gavelo"
                                 << R"("/opt/100%%/gavelo")";
    }
    void execArgument() {
        QFETCH(QString, program);
        QFETCH(QString, argument);
        QCOMPARE(XdgAssociation::execArgument(program), argument);
    }

    void mimeAppsListOfTheUserIsKept_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("installed");
        QTest::newRow("other sections")
            << "[Added Associations]\ntext/plain=editor.desktop;\n"
            << "[Added Associations]\ntext/plain=editor.desktop;\n\n"
               "[Default Applications]\napplication/x-gavelo-db=gavelo.desktop;\n";
        QTest::newRow("other defaults")
            << "[Default Applications]\ntext/plain=editor.desktop;\n\n[Added "
               "Associations]\nimage/png=viewer.desktop;\n"
            << "[Default "
               "Applications]\ntext/plain=editor.desktop;\napplication/x-gavelo-db=gavelo.desktop;\n\n"
               "[Added Associations]\nimage/png=viewer.desktop;\n";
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
        QVERIFY(xdg_->install(QStringLiteral("/usr/bin/gavelo")));
        QCOMPARE(readText(xdg_->mimeAppsListPath()), installed);

        QVERIFY(xdg_->remove());
        QCOMPARE(readText(xdg_->mimeAppsListPath()), before);
    }

    void removeTakesOurFilesAway() {
        writeText(dir_->filePath(QStringLiteral("share/applications/editor.desktop")), "[Desktop Entry]\n");
        QVERIFY(xdg_->install(QStringLiteral("/usr/bin/gavelo")));

        QVERIFY(xdg_->remove());

        QVERIFY(!QFile::exists(xdg_->mimePackagePath()));
        QVERIFY(!QFile::exists(xdg_->desktopEntryPath()));
        QVERIFY(!QFile::exists(xdg_->mimeAppsListPath()));
        QVERIFY(QFile::exists(dir_->filePath(QStringLiteral("share/applications/editor.desktop"))));
        if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty())
            QVERIFY(!readText(dir_->filePath(QStringLiteral("share/mime/globs2")))
                         .contains(QStringLiteral("*.gvb")));
    }

    void removeWithNothingInstalledChangesNothing() {
        QVERIFY(xdg_->remove());
        QVERIFY(QDir(dir_->path()).isEmpty());
    }

    void unwritableFolderFailsInstall() {
        writeText(dir_->filePath(QStringLiteral("share")), "a file where the folder should be");
        QVERIFY(!xdg_->install(QStringLiteral("/usr/bin/gavelo")));
    }
};

QTEST_GUILESS_MAIN(TestXdgAssociation)
#include "tst_xdgassociation.moc"
