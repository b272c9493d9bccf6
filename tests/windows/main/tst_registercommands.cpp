#include "ModalRecordWindow.h"
#include "settings/RecentFiles.h"
#include "settings/Settings.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

#include <functional>

namespace {

QAction* action(const QObject& w, const char* name) {
    return child<QAction>(w, name);
}

QByteArray contentOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The texts of the recent files' menu as the user sees it when it opens.
QStringList recentMenuTexts(GV000000& w) {
    QMenu* menu = child<QMenu>(w, "recentMenu");
    emit menu->aboutToShow();
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return texts;
}

QAction* recentEntry(GV000000& w, int n) {
    QMenu* menu = child<QMenu>(w, "recentMenu");
    emit menu->aboutToShow();
    return child<QAction>(*menu, qPrintable(QStringLiteral("recentFile%1").arg(n)));
}

// Every access key ("&x") of a menu's items, and those of its submenus, each within its menu.
void checkAccessKeys(QMenu* menu, const QString& where) {
    QSet<QChar> keys;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        const QString text = a->text();
        QChar key;
        for (qsizetype i = 0; i + 1 < text.size(); ++i) {
            if (text.at(i) != u'&')
                continue;
            if (text.at(i + 1) == u'&') {
                ++i;
                continue;
            }
            key = text.at(i + 1).toUpper();
            break;
        }
        QVERIFY2(!key.isNull(), qPrintable(where + ": no access key in " + text));
        QVERIFY2(!keys.contains(key), qPrintable(where + ": access key " + key + " twice, at " + text));
        keys.insert(key);
        if (a->menu())
            checkAccessKeys(a->menu(), where + " > " + text);
    }
}

void checkMenuBar(QMenuBar* bar, const QString& where) {
    auto* top = new QMenu; // the bar's own entries, checked like a menu's
    for (QAction* a : bar->actions())
        top->addAction(a);
    checkAccessKeys(top, where);
    delete top;
    for (QAction* a : bar->actions())
        if (a->menu())
            checkAccessKeys(a->menu(), where + " > " + a->text());
}

} // namespace

class TestRegisterCommands : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).clear(); }
    void cleanupTestCase() { QSettings(Settings::filePath(), QSettings::NativeFormat).clear(); }

    // A new register opens at once, takes a record typed by hand and the rows of a CSV file.
    void newRegisterTakesAManualSaveAndAnImport() {
        QTemporaryDir dir;
        RecordingDialogs dialogs;
        GV000000 w;
        QVERIFY(!action(w, "csvImportAction")->isEnabled());
        dialogs.answerFileDialogs({dir.filePath("家計")}); // the extension is added
        action(w, "newAction")->trigger();
        QCOMPARE(action(w, "newAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
        const QString path = dir.filePath("家計.gvb");
        QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Save);
        QVERIFY(!dialogs.fileDialogs.last().confirmOverwrite);
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(w.getDbFilePath(), path);
        QCOMPARE(w.windowTitle(), "Gavelo : [" + QDir::toNativeSeparators(path) + "]");
        QVERIFY(action(w, "csvImportAction")->isEnabled());
        QCOMPARE(RecentFiles::list().value(0), QDir::toNativeSeparators(path));
        QCOMPARE(storedRows(path).size(), 0);

        // A record typed by hand, saved into the new register without a dialog or a question.
        const qsizetype fileDialogs = dialogs.fileDialogs.size();
        QVERIFY(saveInRecordWindow([&] { action(w, "manualEntryAction")->trigger(); },
                                   [&](GV010000& record) {
                                       child<QLineEdit>(record, "auctionIdEdit")->setText("m1");
                                       child<QLineEdit>(record, "titleEdit")->setText("手入力の品");
                                   }));
        QCOMPARE(dialogs.fileDialogs.size(), fileDialogs);
        QVERIFY2(dialogs.messages.size() == 1, qPrintable(dialogs.messages.value(0).text));
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
        QCOMPARE(storedRows(path).size(), 1);
        QCOMPARE(storedRows(path).first().value(1), QByteArray("手入力の品"));

        // Rows of a CSV file, read into the same register.
        const QString csv = dir.filePath("in.csv");
        writeFile(csv, "\"AUCTIONID\",\"TITLE\"\r\n\"c1\",\"取り込んだ品\"\r\n\"c2\",\"もう一つ\"\r\n");
        dialogs.answerFileDialogs({csv});
        action(w, "csvImportAction")->trigger();
        QVERIFY(QTest::qWaitFor([&] { return !w.exchangeTask()->isBusy(); }, 60000));
        QVERIFY2(dialogs.lastMessage().text.startsWith("CSV取り込み完了！"),
                 qPrintable(dialogs.lastMessage().text));
        const StoredRows rows = storedRows(path);
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).value(0), QByteArray("c1"));
        QCOMPARE(rows.at(2).value(0), QByteArray("m1"));
        // The list shows the register as it is now, without a search asked for.
        QVERIFY(QTest::qWaitFor([&] { return !w.isSearching() && w.resultList()->model()->rowCount() == 3; },
                                60000));
    }

    // The command never replaces a file: neither an existing register nor anything else.
    void newRegisterNeverReplacesAFile() {
        TempDatabase db;
        db.createTable();
        db.insertColumns({{0, "kept"}});
        const QByteArray before = contentOf(db.path());
        RecordingDialogs dialogs;
        GV000000 w;
        dialogs.answerFileDialogs({db.path(), std::nullopt});
        action(w, "newAction")->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY2(dialogs.lastMessage().text.contains("すでにあります"),
                 qPrintable(dialogs.lastMessage().text));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
        QCOMPARE(contentOf(db.path()), before);
        QVERIFY(!w.getDbFilePath());
        QCOMPARE(w.windowTitle(), QStringLiteral("Gavelo"));

        action(w, "newAction")->trigger(); // cancelled: nothing at all
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(QDir(db.folder()).entryList(QDir::Files), QStringList{"register.gvb"});
    }

    // The registers opened last are offered after a restart, newest first; with the setting on,
    // the last one opens by itself.
    void recentFilesAcrossARestart() {
        TempDatabase first("first.gvb"), second("second & more.gvb");
        first.createTable();
        second.createTable();
        {
            RecordingDialogs dialogs;
            GV000000 w;
            QCOMPARE(recentMenuTexts(w), QStringList{"一覧を消去(&C)"});
            QVERIFY(!action(*child<QMenu>(w, "recentMenu"), "clearRecentAction")->isEnabled());
            w.openWindow(first.path());
            w.openWindow(second.path());
            w.openWindow(first.path());
        }
        RecordingDialogs dialogs;
        GV000000 restarted;
        QVERIFY(!restarted.getDbFilePath()); // off by default
        const QString one = QDir::toNativeSeparators(first.path());
        QString two = QDir::toNativeSeparators(second.path());
        QCOMPARE(recentMenuTexts(restarted),
                 (QStringList{"&1 " + one, "&2 " + two.replace("&", "&&"), "-", "一覧を消去(&C)"}));
        recentEntry(restarted, 2)->trigger();
        // The list's entries are shown and opened in the platform's own form.
        QCOMPARE(restarted.getDbFilePath(), QDir::toNativeSeparators(second.path()));
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(RecentFiles::list().value(0), QDir::toNativeSeparators(second.path()));

        Settings::setReopenLastRegister(true);
        GV000000 again;
        QCOMPARE(again.getDbFilePath(), QDir::toNativeSeparators(second.path()));
        QVERIFY(dialogs.messages.isEmpty());
        // A file on the command line goes first.
        GV000000 withArgument(QStringList{first.path()});
        QCOMPARE(withArgument.getDbFilePath(), first.path());

        action(*child<QMenu>(again, "recentMenu"), "clearRecentAction")->trigger();
        QCOMPARE(RecentFiles::list(), QStringList());
        QCOMPARE(recentMenuTexts(again), QStringList{"一覧を消去(&C)"});
    }

    // A register that has gone is taken off the list when chosen, and the user is told.
    void missingRecentFileIsTakenOff() {
        TempDatabase kept("kept.gvb"), gone("gone.gvb");
        kept.createTable();
        gone.createTable();
        RecentFiles::add(gone.path());
        RecentFiles::add(kept.path());
        QVERIFY(QFile::remove(gone.path()));
        Settings::setReopenLastRegister(true);
        RecordingDialogs dialogs;
        GV000000 w;
        QCOMPARE(w.getDbFilePath(), QDir::toNativeSeparators(kept.path()));
        recentEntry(w, 2)->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(dialogs.lastMessage().text.contains(QDir::toNativeSeparators(gone.path())));
        QVERIFY(dialogs.lastMessage().text.contains("一覧から外しました"));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
        QCOMPARE(w.getDbFilePath(), QDir::toNativeSeparators(kept.path()));
        QCOMPARE(RecentFiles::list(), QStringList{QDir::toNativeSeparators(kept.path())});

        // Gone at start: the window opens without it and keeps it listed until chosen.
        RecentFiles::add(gone.path());
        GV000000 restarted;
        QVERIFY(!restarted.getDbFilePath());
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // Each menu's items have access keys of their own: a key opens one item only.
    void accessKeysUniquePerMenu() {
        TempDatabase db;
        db.createTable();
        for (int n = 0; n < RecentFiles::MAX_FILES; ++n)
            RecentFiles::add(db.folder() + QStringLiteral("/r%1.gvb").arg(n));
        RecordingDialogs dialogs;
        GV000000 w(QStringList{db.path()});
        emit child<QMenu>(w, "recentMenu")->aboutToShow();
        checkMenuBar(w.menuBar(), "main window");
        QCOMPARE(action(w, "exitAction")->text(), QStringLiteral("終了(&X)"));

        GV010000 fetchWindow(&w);
        checkMenuBar(fetchWindow.findChild<QMenuBar*>(), "record window");
        GV010000 manualWindow(GV010000::NewRecord::Manual, &w);
        checkMenuBar(manualWindow.findChild<QMenuBar*>(), "manual record window");
    }

    // ヘルプ > 使い方 shows the guide beside the main window, once however often it is chosen.
    void guideOpensBesideTheWindow() {
        RecordingDialogs dialogs;
        GV000000 w;
        action(w, "guideAction")->trigger();
        auto* guide = child<QDialog>(w, "userGuide");
        QVERIFY(guide->isVisible());
        QVERIFY(!guide->isModal());
        const QString text = child<QTextBrowser>(*guide, "guideText")->toPlainText();
        for (const char* part :
             {"新規作成", "オークション情報取得", "手入力", "CSV取り込み", "バックアップ", "設定"})
            QVERIFY2(text.contains(QString::fromUtf8(part)), part);
        guide->close();
        action(w, "guideAction")->trigger();
        QCOMPARE(w.findChildren<QDialog*>("userGuide").size(), 1);
        QVERIFY(guide->isVisible());
    }
};

QTEST_MAIN(TestRegisterCommands)
#include "tst_registercommands.moc"
