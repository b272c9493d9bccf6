/*
 * Runs the registration and removal commands against a registry kept in a file and a desktop
 * association kept in a temporary folder, then checks the one message shown and the state left
 * behind. init runs before each data row and gives it a fresh folder and desktop association; the
 * row's own test run then installs the registry, brings it to the starting state and runs one
 * command. Both are process-wide instances, so cleanup takes them out again before the next row.
 */
#include "platform/FileRegistry.h"
#include "platform/RegKey.h"
#include "platform/Work.h"
#include "platform/XdgAssociation.h"
#include "support/RecordingDialogs.h"
#include "windows/about/FileTypeCommands.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The two help menu commands tell the user the outcome of a real registration or removal.
class TestFileTypeCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir_;
    // Works on paths inside dir_ and is declared after it, so it is destroyed before the folder
    // when the test object goes.
    std::unique_ptr<XdgAssociation> desktop_;

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        desktop_ = std::make_unique<XdgAssociation>(dir_->filePath("share"), dir_->filePath("config"));
        DesktopAssociation::setInstance(desktop_.get());
    }
    // By now the FileRegistry local to messages() is destroyed, also when a check failed and
    // returned early, so the registered pointer must not outlive this call.
    void cleanup() {
        Registry::setInstance(nullptr);
        DesktopAssociation::setInstance(nullptr);
    }

    void messages_data() {
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QString>("state"); // registered, empty, blocked
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<Msg::Icon>("icon");
        QTest::newRow("register") << false << "empty"
                                  << "設定完了しました！"
                                  << "設定完了" << Msg::Icon::Information;
        QTest::newRow("register again") << false << "registered"
                                        << "設定完了しました！"
                                        << "設定完了" << Msg::Icon::Information;
        QTest::newRow("register refused") << false << "blocked"
                                          << "設定に失敗しました。"
                                          << "設定失敗" << Msg::Icon::Warning;
        QTest::newRow("remove") << true << "registered"
                                << "解除完了しました！"
                                << "設定完了" << Msg::Icon::Information;
        QTest::newRow("remove nothing") << true << "empty"
                                        << "設定に失敗しました。\nすでに解除されている可能性もあります。"
                                        << "設定失敗" << Msg::Icon::Warning;
    }
    void messages() {
        QFETCH(bool, remove);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(Msg::Icon, icon);
        // "blocked": a plain file stands where the registry file's folder should be.
        if (state == "blocked") {
            // The file is closed at the end of this block but stays on disk, so
            // "blocked/registry.json" has no folder to be written into.
            QFile blocker(dir_->filePath("blocked"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        FileRegistry registry(dir_->filePath(state == "blocked" ? "blocked/registry.json" : "registry.json"));
        Registry::setInstance(&registry);
        if (state == "registered")
            QVERIFY(RegKey::createRegKeyGvb(Work::jugeOSPlatform()));
        RecordingDialogs dialogs;
        QWidget parent;

        remove ? removeFileTypeCommand(&parent) : registerFileTypeCommand(&parent);

        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage(), (MessageRequest{text, caption, Msg::Buttons::Ok, icon}));
        // What the message tells is what happened.
        const bool registered = icon == Msg::Icon::Information && !remove;
        // A registration that worked leaves 6 entries, and a repeated one still 6, not 12. A
        // refused one or a removal leaves 0; value_or counts a registry without a readable list as
        // empty.
        QCOMPARE(registry.keys(RegistryRoot::ClassesRoot).value_or(QList<FileRegistry::Entry>()).size(),
                 registered ? 6 : 0);
        QCOMPARE(QFile::exists(desktop_->desktopEntryPath()), registered);
    }
};

QTEST_MAIN(TestFileTypeCommands)
#include "tst_filetypecommands.moc"
