#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "support/DocumentsFolder.h"
#include "support/RecordingDialogs.h"
#include "windows/common/DialogFolders.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Runs `open`, which shows a record window modally, runs `inside` on it once it is up and then
// closes it, discarding what was typed ("破棄" to the question about changes not saved).
void inRecordWindow(const std::function<void()>& open, const std::function<void(GV010000&)>& inside) {
    bool done = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* window = qobject_cast<GV010000*>(QApplication::activeModalWidget());
        if (!window || window->isBusy())
            return;
        if (!done) {
            done = true;
            inside(*window);
            return;
        }
        if (auto* dialogs = dynamic_cast<RecordingDialogs*>(&UserDialogs::instance()))
            dialogs->answerMessages({Msg::Answer::No});
        window->reject();
    });
    probe.start();
    open();
}

// Each file dialog a user meets with no register open, as the command that shows it.
using Command = std::function<void(GV000000&)>;

void trigger(GV000000& w, const char* name) {
    child<QAction>(w, name)->trigger();
}

const QList<std::pair<const char*, Command>>& commands() {
    static const QList<std::pair<const char*, Command>> list = {
        {"開く", [](GV000000& w) { trigger(w, "openAction"); }},
        {"新規作成", [](GV000000& w) { trigger(w, "newAction"); }},
        {"バックアップから復元", [](GV000000& w) { trigger(w, "restoreAction"); }},
        {"手入力で登録の保存",
         [](GV000000& w) {
             inRecordWindow([&w] { trigger(w, "manualEntryAction"); },
                            [](GV010000& record) {
                                child<QLineEdit>(record, "auctionIdEdit")->setText(QStringLiteral("x1"));
                                child<QAction>(record, "saveAction")->trigger();
                            });
         }},
        {"手入力で登録の画像ファイル",
         [](GV000000& w) {
             inRecordWindow([&w] { trigger(w, "manualEntryAction"); },
                            [](GV010000& record) { child<QAction>(record, "openImageAction")->trigger(); });
         }},
    };
    return list;
}

// The name under which each dialog remembers its folder.
const QHash<QString, QString>& memories() {
    static const QHash<QString, QString> names = {
        {QStringLiteral("開く"), DialogFolders::Register},
        {QStringLiteral("新規作成"), DialogFolders::Register},
        {QStringLiteral("バックアップから復元"), DialogFolders::Backup},
        {QStringLiteral("手入力で登録の保存"), DialogFolders::Register},
        {QStringLiteral("手入力で登録の画像ファイル"), DialogFolders::Picture},
    };
    return names;
}

} // namespace

// Where every file dialog starts while no register is open, the program started from its own
// folder as a desktop starts it: the folder the dialog was last confirmed in, else the documents
// folder, else the home folder; never the working folder.
class TestDialogStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(QDir::setCurrent(QCoreApplication::applicationDirPath()));
    }
    void init() {
        QSettings(Settings::filePath(), QSettings::NativeFormat).remove(QStringLiteral("folders"));
    }

    void startFolderWithNoRegisterOpen_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("place");
        for (const auto& [name, command] : commands()) {
            Q_UNUSED(command);
            for (const char* place : {"remembered", "documents", "home"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QString::fromUtf8(name), place)))
                    << QString::fromUtf8(name) << QString::fromLatin1(place);
        }
    }
    void startFolderWithNoRegisterOpen() {
        QFETCH(QString, command);
        QFETCH(QString, place);
        QTemporaryDir remembered;
        if (place == "remembered")
            Settings::setLastFolder(memories().value(command), remembered.path());
        const DocumentsFolder documents(place != "home");
        if (!documents.asWanted())
            QSKIP("the documents folder here is the system's and cannot be taken away");
        const QString expected = place == "remembered"  ? remembered.path()
                                 : place == "documents" ? documents.path()
                                                        : QDir::homePath();

        RecordingDialogs dialogs;
        GV000000 w;
        for (const auto& [name, run] : commands())
            if (QString::fromUtf8(name) == command)
                run(w);
        QVERIFY(!dialogs.fileDialogs.isEmpty());
        const FileDialogRequest& asked = dialogs.fileDialogs.first();
        QCOMPARE(asked.startFolder, expected);
        QVERIFY(QDir(asked.startFolder) != QDir(QCoreApplication::applicationDirPath()));
        // A proposed name is only a name: it lies in the start folder, not the working one.
        QVERIFY2(QFileInfo(asked.initialPath).isRelative(), qPrintable(asked.initialPath));
    }

    // 新規作成 remembers the folder it made a register in, in Japanese words.
    void newRegisterRemembersItsFolder() {
        QTemporaryDir folder;
        RecordingDialogs dialogs;
        GV000000 w;
        dialogs.answerFileDialogs({folder.filePath(QStringLiteral("家計.gvb"))});
        trigger(w, "newAction");
        QCOMPARE(w.getDbFilePath(), std::optional(folder.filePath(QStringLiteral("家計.gvb"))));
        QCOMPARE(dialogs.fileDialogs.first().filter, QStringLiteral("Gaveloデータベース (*.gvb)"));
        QCOMPARE(dialogs.fileDialogs.first().initialPath, QStringLiteral("新規DB.gvb"));

        GV000000 again;
        trigger(again, "newAction");
        QCOMPARE(dialogs.fileDialogs.last().startFolder, folder.path());
    }
};

QTEST_MAIN(TestDialogStart)
#include "tst_dialogstart.moc"
