#include "ModalRecordWindow.h"
#include "platform/BackgroundWorker.h"
#include "settings/Settings.h"
#include "store/DbMNG.h"
#include "store/StoreErrors.h"
#include "support/ChildLookup.h"
#include "support/RecordingDialogs.h"
#include "support/TempDatabase.h"
#include "windows/common/DialogFolders.h"
#include "windows/main/GV000000.h"
#include "windows/record/GV010000.h"
#include "windows/search/GV000200.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSettings>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Both the "...Action" and the "...Button" names are looked up as QAction objects, so a test can
// use either entry of a command.
QAction* action(const GV000000& w, const char* name) {
    return child<QAction>(w, name);
}
QString status(const GV000000& w) {
    return child<QLabel>(w, "statusLabel")->text();
}
// The model is asked for anew at each use, so no test holds a model pointer across a rebuild of
// the list.
QAbstractItemModel* rows(const GV000000& w) {
    return w.resultList()->model();
}

// Three items by two sellers.
void fillRegister(const TempDatabase& db) {
    db.createTable();
    // The numbers are column positions in the table, and the list uses the same ones: column 11 is
    // the end time here and in the header check of searchThroughTheForm.
    auto row = [&](const QString& id, const QString& title, const QString& seller, const QString& end) {
        db.insertColumns({{0, id}, {1, title}, {2, seller}, {11, end}});
    };
    row("a1", "腕時計 限定", "s1", "2015/03/10 10:00");
    row("a2", "カメラ", "s2", "2015/03/12 10:00");
    row("a3", "懐中時計", "s1", "2015/03/11 10:00");
}

// Uses the search command: the form is answered by `fill` once it is up, then "決定" (or
// "キャンセル" when `cancel`) is pressed.
void searchThroughForm(GV000000& w, const std::function<void(GV000200&)>& fill, bool cancel = false) {
    // The answer has to be queued before the action is triggered, because trigger() does not
    // return until the form is closed; the timer fires inside the form's own event loop. The
    // lambda copies `fill` and `cancel` and keeps only the window by reference.
    QTimer::singleShot(0, &w, [&w, fill, cancel] {
        GV000200& form = *w.searchForm();
        QVERIFY(form.isVisible());
        // An empty `fill` leaves the form as it came up, and deciding it then lists the whole
        // table.
        if (fill)
            fill(form);
        QTest::mouseClick(child<QPushButton>(form, cancel ? "cancelButton" : "decideButton"), Qt::LeftButton);
    });
    action(w, "searchAction")->trigger();
}

// The tests also use this with the seller "nobody", whom no row has, to get a search without hits.
void sellerIs(GV000200& form, const QString& seller) {
    child<QCheckBox>(form, "sellerBox")->setChecked(true);
    child<QLineEdit>(form, "sellerEdit")->setText(seller);
}

// No main window searches: the listing that an open starts has ended too, so what the test
// asked for is what the list shows.
bool noneSearching() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (const auto* main = qobject_cast<GV000000*>(top); main && main->isSearching())
            return false;
    return true;
}

bool waitForList(QSignalSpy& finished, int count = 1) {
    return QTest::qWaitFor([&] { return finished.count() >= count && noneSearching(); }, 60000);
}

// A register of 200 rows, every one listed in a small window: the list scrolls both ways.
struct LongList {
    // The order of the members matters. The register must be filled before the window opens it,
    // the dialogs must be in place before the window can show a message, and the spy needs the
    // finished window. Destruction runs the other way, so the window goes before its dialogs and
    // its file.
    TempDatabase db;
    RecordingDialogs dialogs;
    GV000000 w{QStringList{prepared(db)}};
    QSignalSpy finished{&w, &GV000000::searchFinished};

    // Runs inside the initializer of `w`, so the table and its 200 rows are there by the time the
    // window's constructor opens the file.
    static QString prepared(TempDatabase& db) {
        db.createTable();
        db.insertSyntheticRows(200);
        return db.path();
    }
    // The small size gives both scroll bars a range. The window must be exposed before the list is
    // used, and false means that either the window or the search did not come in time.
    bool listed() {
        w.resize(400, 300);
        w.show();
        if (!QTest::qWaitForWindowExposed(&w))
            return false;
        searchThroughForm(w, {});
        return waitForList(finished);
    }
};

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // In test mode QStandardPaths gives separate test directories for data and configuration, so
    // paths taken from it there do not lead to the user's own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    // Each test starts with the list and the window as on a first start.
    void init() { QSettings(Settings::filePath(), QSettings::NativeFormat).remove("window"); }

    void commandLine_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("no arguments") << QStringList{} << false << QStringList{};
        QTest::newRow("missing file") << QStringList{"MISSING"} << false
                                      << QStringList{"指定されたファイルが見つかりませんでした。\nMISSING"};
        QTest::newRow("existing file, further arguments ignored")
            << QStringList{"DB", "MISSING"} << true << QStringList{};
    }
    void commandLine() {
        QFETCH(QStringList, arguments);
        QFETCH(bool, opened);
        QFETCH(QStringList, messages);
        TempDatabase db;
        db.createTable();
        const QString missing = db.folder() + "/missing.gvb";
        for (QString& a : arguments)
            a = a == "DB" ? db.path() : missing;
        for (QString& m : messages)
            m.replace("MISSING", QDir::toNativeSeparators(missing));

        RecordingDialogs dialogs;
        GV000000 w(arguments);
        QStringList shown;
        for (const MessageRequest& m : dialogs.messages) {
            shown << m.text;
            QCOMPARE(m.caption, QStringLiteral("エラー"));
            QCOMPARE(m.icon, Msg::Icon::Warning);
        }
        QCOMPARE(shown, messages);
        QCOMPARE(w.windowTitle(), opened ? "Gavelo : [" + QDir::toNativeSeparators(db.path()) + "]"
                                         : QStringLiteral("Gavelo"));
        // An opened register is listed at once: its table is empty here.
        if (opened)
            QVERIFY(QTest::qWaitFor([&] { return !w.isSearching(); }, 60000));
        QCOMPARE(status(w), opened ? QStringLiteral("0件") : QStringLiteral("DBを開いてください"));
        QCOMPARE(w.resultList()->isHidden(), !opened);
        for (const char* name :
             {"csvAction", "csvImportAction", "backupAction", "searchAction", "refreshAction", "csvButton",
              "searchButton", "refreshButton", "summaryAction", "summaryButton"})
            QVERIFY2(action(w, name)->isEnabled() == opened, name);
        QVERIFY(action(w, "restoreAction")->isEnabled());
        QCOMPARE(child<QMenu>(w, "searchMenu")->isEnabled(), opened);
        QVERIFY(!action(w, "sqlAction")->isEnabled());
        QVERIFY(!action(w, "sqlButton")->isEnabled());
        QVERIFY(action(w, "newAuctionButton")->isEnabled());
        QVERIFY(child<QProgressBar>(w, "progressBar")->isHidden());
        QVERIFY(child<QLabel>(w, "escLabel")->isHidden());
        QCOMPARE(w.getDbMNG() != nullptr, opened); // opening lists the register
    }

    void openDialog() {
        TempDatabase first, second;
        first.createTable();
        second.createTable();
        RecordingDialogs dialogs;
        GV000000 w;
        dialogs.answerFileDialogs({std::nullopt, first.path(), second.folder() + "/gone.gvb", second.path()});

        action(w, "openAction")->trigger(); // cancelled: nothing changes
        QCOMPARE(w.windowTitle(), QStringLiteral("Gavelo"));
        QCOMPARE(dialogs.fileDialogs.last().filter, QStringLiteral("Gaveloデータベース (*.gvb)"));
        QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Open);
        QCOMPARE(dialogs.fileDialogs.last().title, QStringLiteral("開くDBファイルを選択してください"));
        QVERIFY(dialogs.fileDialogs.last().initialPath.isEmpty());

        action(w, "openButton")->trigger();
        QCOMPARE(w.getDbFilePath(), first.path());

        action(w, "openAction")->trigger(); // the chosen file is missing
        QCOMPARE(dialogs.fileDialogs.last().initialPath, first.path());
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text, "指定されたファイルが見つかりませんでした。\n" +
                                                 QDir::toNativeSeparators(second.folder() + "/gone.gvb"));
        QCOMPARE(w.windowTitle(), "Gavelo : [" + QDir::toNativeSeparators(first.path()) + "]");

        action(w, "openAction")->trigger();
        QCOMPARE(w.windowTitle(), "Gavelo : [" + QDir::toNativeSeparators(second.path()) + "]");
    }

    // Each dialog opens where the user works: the open dialog in the folder of the file opened
    // last (from the command line or the dialog), the CSV and new-record save dialogs beside the
    // open database.
    void dialogsStartInTheWorkingFolder() {
        // No folder remembered by an earlier test (the registry under wine keeps them).
        QSettings(Settings::filePath(), QSettings::NativeFormat).remove(QStringLiteral("folders"));
        TempDatabase first, second;
        fillRegister(first);
        second.createTable();
        RecordingDialogs dialogs;
        GV000000 w;
        action(w, "openAction")->trigger();
        // Nothing opened yet: the user's documents (or home) folder, never the program's folder.
        QCOMPARE(dialogs.fileDialogs.last().startFolder, DialogFolders::documentsOrHome());

        w.openWindow(first.path());
        dialogs.answerFileDialogs({second.path()});
        action(w, "openAction")->trigger();
        QCOMPARE(dialogs.fileDialogs.last().startFolder, first.folder());
        action(w, "openAction")->trigger();
        QCOMPARE(dialogs.fileDialogs.last().startFolder, second.folder());

        w.openWindow(first.path());
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(waitForList(finished));
        action(w, "csvAction")->trigger();
        QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Save);
        QCOMPARE(dialogs.fileDialogs.last().startFolder, first.folder());

        for (const char* command : {"newAuctionAction", "manualEntryAction"}) {
            QString proposed;
            QTimer::singleShot(0, &w, [&] {
                auto* record = qobject_cast<GV010000*>(QApplication::activeModalWidget());
                QVERIFY(record);
                proposed = record->openDatabase();
                record->close();
            });
            action(w, command)->trigger();
            QCOMPARE(proposed, first.path());
        }
    }

    // A rebuilt list shows its first columns and rows, whatever was scrolled before.
    void rebuiltListStartsAtItsStart_data() {
        QTest::addColumn<bool>("hits");
        QTest::newRow("search with hits") << true;
        QTest::newRow("search without hits") << false;
    }
    void rebuiltListStartsAtItsStart() {
        QFETCH(bool, hits);
        LongList long_;
        QVERIFY(long_.listed());
        GV000000& w = long_.w;
        QSignalSpy& finished = long_.finished;
        QTableView* list = w.resultList();
        // Lets the pending layout run, so that the scroll bars have their final ranges before they
        // are read.
        QCoreApplication::processEvents();
        QScrollBar* across = list->horizontalScrollBar();
        QScrollBar* down = list->verticalScrollBar();
        // Without room to scroll, the zero positions checked at the end would prove nothing.
        QVERIFY(across->maximum() > 0 && down->maximum() > 0);
        across->setValue(across->maximum());
        down->setValue(down->maximum());

        if (hits)
            searchThroughForm(w, {});
        else
            searchThroughForm(w, [](GV000200& form) { sellerIs(form, QStringLiteral("nobody")); });
        // The first signal came from listed(), so the rebuilt list is the second.
        QVERIFY(waitForList(finished, 2));
        QCoreApplication::processEvents();
        QCOMPARE(rows(w)->rowCount(), hits ? 200 : 0);
        QCOMPARE(across->value(), 0);
        // The header keeps an offset of its own, so it is checked apart from the scroll bar;
        // captions could otherwise stand shifted against their columns.
        QCOMPARE(list->horizontalHeader()->offset(), 0);
        QCOMPARE(down->value(), 0);
        QCOMPARE(list->columnAt(0), 0);
    }

    void searchThroughTheForm() {
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QSignalSpy finished(&w, &GV000000::searchFinished);

        searchThroughForm(w, [](GV000200& form) {
            child<QCheckBox>(form, "titleBox")->setChecked(true);
            child<QLineEdit>(form, "titleEdit")->setText("時計");
        });
        QVERIFY(w.isSearching() || finished.count() == 1);
        QVERIFY(waitForList(finished));
        QCOMPARE(w.getCommand()->values, QStringList{"%時計%"});
        QVERIFY(dialogs.messages.isEmpty());
        QCOMPARE(status(w), QStringLiteral("2件"));
        QVERIFY(child<QProgressBar>(w, "progressBar")->isHidden());
        QVERIFY(child<QLabel>(w, "escLabel")->isHidden());
        QCOMPARE(rows(w)->rowCount(), 2);
        // The 22 columns read and the 状態 column.
        QCOMPARE(rows(w)->columnCount(), 23);
        QCOMPARE(rows(w)->index(0, 0).data().toString(), QStringLiteral("a3"));
        QCOMPARE(rows(w)->index(1, 1).data().toString(), QStringLiteral("腕時計 限定"));
        QCOMPARE(rows(w)->headerData(11, Qt::Horizontal).toString(), QStringLiteral("終了日時"));

        // The rebuild fitted the columns to their rows; "カラム幅調整" fits them again after they
        // were changed, and the next rebuild fits them to its own rows: an empty list shows
        // every caption whole (the description, always long, keeps a width of its own).
        QHeaderView* header = w.resultList()->horizontalHeader();
        const int fitted = header->sectionSize(1);
        QVERIFY(fitted >= header->sectionSizeHint(1));
        header->resizeSection(1, 5);
        action(w, "fitColumnsAction")->trigger();
        QCOMPARE(header->sectionSize(1), fitted);
        searchThroughForm(w, [](GV000200& form) { sellerIs(form, "nobody"); });
        QVERIFY(waitForList(finished, 2));
        QCOMPARE(status(w), QStringLiteral("0件"));
        QCOMPARE(rows(w)->rowCount(), 0);
        QCOMPARE(rows(w)->columnCount(), 23);
        const int description = int(DbMNG::columnNames().indexOf(DbMNG::SQL_DESCRIPTION));
        for (int i = 0; i < header->count(); ++i)
            if (i != description)
                QCOMPARE(header->sectionSize(i), header->sectionSizeHint(i));
        QVERIFY(header->sectionSize(description) > header->sectionSizeHint(description));
    }

    void cancelledFormAndRefresh() {
        TempDatabase a, b;
        fillRegister(a);
        fillRegister(b);
        b.exec("delete from GAVELO where AUCTIONID = 'a1'");
        RecordingDialogs dialogs;
        GV000000 w({a.path()});
        QSignalSpy finished(&w, &GV000000::searchFinished);

        // The register is listed as it opens; a cancelled form and a refresh keep that.
        QVERIFY(waitForList(finished));
        QCOMPARE(rows(w)->rowCount(), 3);
        QCOMPARE(w.getDbMNG()->getDbFilePath(), a.path());
        searchThroughForm(
            w, [](GV000200& form) { sellerIs(form, "s1"); }, true);
        action(w, "refreshButton")->trigger();
        QVERIFY(waitForList(finished, 2));
        QCOMPARE(rows(w)->rowCount(), 3);
        QVERIFY(dialogs.messages.isEmpty());

        searchThroughForm(w, [](GV000200& form) { sellerIs(form, "s1"); });
        QVERIFY(waitForList(finished, 3));
        QCOMPARE(rows(w)->rowCount(), 2);

        // Another file: the list empties at once and shows the whole new file; the form narrows it.
        w.openWindow(b.path());
        QCOMPARE(rows(w)->columnCount(), 0);
        QVERIFY(!w.getDbMNG() || w.getDbMNG()->getDbFilePath() == b.path());
        QVERIFY(waitForList(finished, 4));
        QCOMPARE(w.getDbMNG()->getDbFilePath(), b.path());
        QCOMPARE(rows(w)->rowCount(), 2);
        searchThroughForm(w, [](GV000200& form) { sellerIs(form, "s1"); });
        QVERIFY(waitForList(finished, 5));
        QCOMPARE(rows(w)->rowCount(), 1);
        QCOMPARE(rows(w)->index(0, 0).data().toString(), QStringLiteral("a3"));

        // The file goes away after it was opened.
        QVERIFY(QFile::remove(b.path()));
        action(w, "refreshAction")->trigger();
        QCOMPARE(dialogs.lastMessage().text,
                 "指定されたファイルが見つかりません！\n" + QDir::toNativeSeparators(b.path()));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
        QCOMPARE(rows(w)->rowCount(), 1);
    }

    void notADatabase_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        // The number in brackets is SQLite's result code, which the window passes on with the
        // message text.
        QTest::newRow("bytes") << QByteArray(4096, 'x') << "file is not a database (26)";
        QTest::newRow("a picture") << QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(2000, '\0')
                                   << "file is not a database (26)";
        QTest::newRow("database without records")
            << QByteArray() << "no such table: GAVELO (1)"; // made by SQLite below
    }
    // Such a file is refused as it is opened, saying what it is and what to do.
    void notADatabase() {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        TempDatabase db;
        // Empty content marks the case of a real SQLite file that lacks the GAVELO table; the
        // other cases write their bytes as they are.
        if (content.isEmpty()) {
            db.exec("create table OTHER(X)");
        } else {
            QFile file(db.path());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            file.close();
        }
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text, StoreErrors::notARegister(db.path(), reason));
        // A refused file never becomes the open one, so the path stays empty and the search stays
        // disabled.
        QVERIFY(!w.getDbFilePath());
        QVERIFY(!action(w, "searchAction")->isEnabled());
    }

    // Delete in the list asks, deletes and lists the register as it is now, the row gone at once;
    // Enter opens the selected row, and a row deleted meanwhile is said to be gone, not opened.
    void listKeysAndTheListFollowsTheRegister() {
        TempDatabase db;
        fillRegister(db);
        // Every row gets the same price, so the total must change whichever row is listed first
        // and deleted.
        db.exec("update GAVELO set TOTALPRICE = '1000'");
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(waitForList(finished));
        QCOMPARE(status(w), QStringLiteral("3件"));
        const QString totalBefore = child<QLabel>(w, "totalLabel")->text();
        QTableView* list = w.resultList();
        list->selectRow(0);
        const QString first = rows(w)->index(0, 0).data().toString();
        // Drops earlier messages, so that first() below is the delete question. No answer is
        // queued: the test relies on the default reply letting the delete go ahead.
        dialogs.clear();
        QTest::keyClick(list, Qt::Key_Delete);
        QCOMPARE(dialogs.messages.first().buttons, Msg::Buttons::OkCancel);
        QVERIFY(waitForList(finished, 2));
        QCOMPARE(status(w), QStringLiteral("2件"));
        QCOMPARE(rows(w)->rowCount(), 2);
        for (int r = 0; r < 2; ++r)
            QVERIFY(rows(w)->index(r, 0).data().toString() != first);
        QVERIFY(child<QLabel>(w, "totalLabel")->text() != totalBefore);

        // Another program deletes the row listed first; Enter on it tells so and lists anew.
        list->selectRow(0);
        // Deleted straight in the file, so the list still shows a row that the register no longer
        // has.
        db.exec(QStringLiteral("delete from GAVELO where AUCTIONID = '%1'")
                    .arg(rows(w)->index(0, 0).data().toString()));
        dialogs.clear();
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(dialogs.messages.size(), 1);
        QVERIFY(
            dialogs.lastMessage().text.startsWith(QStringLiteral("このレコードは見つかりませんでした。")));
        // The test asks for no refresh here; the third search is the window's own reaction to the
        // missing record.
        QVERIFY(waitForList(finished, 3));
        QCOMPARE(rows(w)->rowCount(), 1);
    }

    // With a register open, a record typed by hand is saved into it at once (the button, then
    // Ctrl+S), and a correction in the same window goes into the same row; the price left
    // untouched, the total is stored as an amount.
    void saveThenCorrectInTheOpenRegister() {
        TempDatabase db;
        db.createTable();
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(QTest::qWaitFor(noneSearching, 60000));
        int step = 0;
        QString totalAtOpen;
        bool buttonShown = false;
        QStringList said;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* record = qobject_cast<GV010000*>(QApplication::activeModalWidget());
            if (!record || record->isBusy())
                return;
            if (step == 0) {
                totalAtOpen = child<QLabel>(*record, "totalLabel")->text();
                auto* button = child<QPushButton>(*record, "saveButton");
                buttonShown = button->isVisible() && button->isEnabled();
                child<QLineEdit>(*record, "auctionIdEdit")->setText("m1");
                child<QLineEdit>(*record, "titleEdit")->setText(QStringLiteral("手入力の品"));
                QTest::mouseClick(button, Qt::LeftButton);
            } else if (step == 1) {
                said << dialogs.lastMessage().text;
                child<QLineEdit>(*record, "titleEdit")->setText(QStringLiteral("手入力の品（訂正）"));
                record->activateWindow();
                QVERIFY(QTest::qWaitForWindowActive(record));
                QTest::keyClick(record, Qt::Key_S, Qt::ControlModifier);
            } else if (step == 2) {
                said << dialogs.lastMessage().text;
                QVERIFY(!record->hasUnsavedChanges());
                record->reject();
            }
            ++step;
        });
        probe.start();
        action(w, "manualEntryAction")->trigger();
        probe.stop();

        QCOMPARE(step, 3);
        QCOMPARE(totalAtOpen, QStringLiteral("0"));
        QVERIFY(buttonShown);
        QVERIFY(dialogs.fileDialogs.isEmpty());
        QCOMPARE(dialogs.messages.size(), 2);
        QCOMPARE(said, (QStringList{QStringLiteral("保存しました。"), QStringLiteral("保存しました。")}));
        const QStringList stored = db.storedRows();
        QCOMPARE(stored.size(), 1);
        QCOMPARE(db.row("m1")->at(1), QStringLiteral("手入力の品（訂正）"));
        QCOMPARE(db.row("m1")->at(6), QStringLiteral("0"));
        // The list shows the row as corrected.
        QVERIFY(QTest::qWaitFor([&] { return noneSearching() && rows(w)->rowCount() == 1; }, 60000));
        QCOMPARE(rows(w)->index(0, 1).data().toString(), QStringLiteral("手入力の品（訂正）"));
    }

    // A record saved while the listing of a large register still reads it is stored: the
    // listing stops for the record window and lists the register, the new row with it, after.
    void saveWhileTheListingReads() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(200000);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QVERIFY2(w.isSearching(), "the listing ended before the record window; the file is too small");
        QVERIFY(saveInRecordWindow(
            [&] { action(w, "manualEntryAction")->trigger(); },
            [](GV010000& window) {
                window.findChild<QLineEdit*>(QStringLiteral("auctionIdEdit"))->setText("m1");
            }));
        QVERIFY(dialogs.messages.size() >= 1);
        QCOMPARE(dialogs.messages.first().text, QStringLiteral("保存しました。"));
        QVERIFY(db.row("m1"));
        QVERIFY(QTest::qWaitFor([&] { return noneSearching() && rows(w)->rowCount() == 200001; }, 60000));
        QCOMPARE(dialogs.messages.size(), 1);
    }

    // A first record saved while no register is open opens the register it went into; the
    // name typed without its extension gets it.
    void firstSaveOpensItsRegister() {
        TempDatabase db("first.gvb");
        QFile::remove(db.path());
        RecordingDialogs dialogs;
        dialogs.answerFileDialogs({db.path().chopped(4)});
        GV000000 w;
        QVERIFY(saveInRecordWindow(
            [&] { action(w, "manualEntryAction")->trigger(); },
            [](GV010000& window) {
                window.findChild<QLineEdit*>(QStringLiteral("auctionIdEdit"))->setText("m1");
            }));
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("保存しました。"));
        QCOMPARE(w.getDbFilePath(), std::optional<QString>(db.path()));
        QVERIFY(action(w, "searchAction")->isEnabled());
        // The register it went into is listed at once.
        QVERIFY(QTest::qWaitFor([&] { return noneSearching() && rows(w)->rowCount() == 1; }, 60000));
        QCOMPARE(rows(w)->index(0, 0).data().toString(), QStringLiteral("m1"));
    }

    // A register that stops being one after it was opened: the search says what to do.
    void searchOfAFileBrokenMeanwhile() {
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QVERIFY(QTest::qWaitFor(noneSearching, 60000));
        QFile file(db.path());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(waitForList(finished));
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text,
                 QStringLiteral("DBファイルを検索できませんでした。ファイルが移動または変更されていないか"
                                "確かめて、もう一度開いてください。\nfile is not a database (26)"));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Error);
        QCOMPARE(rows(w)->rowCount(), 0);
    }

    // A refresh keeps the column widths, the selected record and the place in the list.
    void refreshKeepsTheView() {
        LongList long_;
        QVERIFY(long_.listed());
        GV000000& w = long_.w;
        QSignalSpy& finished = long_.finished;
        QTableView* list = w.resultList();
        list->horizontalHeader()->resizeSection(1, 250);
        list->selectRow(150);
        list->scrollTo(rows(w)->index(150, 0));
        QCoreApplication::processEvents();
        const QString selected = rows(w)->index(150, 0).data().toString();
        const int down = list->verticalScrollBar()->value();
        QVERIFY(down > 0);

        // F5 in the list, as a user presses it there once the search form has gone.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_F5);
        QVERIFY(waitForList(finished, 2));
        QCoreApplication::processEvents();
        QCOMPARE(list->horizontalHeader()->sectionSize(1), 250);
        const QModelIndexList now = list->selectionModel()->selectedRows();
        QCOMPARE(now.size(), 1);
        QCOMPARE(rows(w)->index(now.first().row(), 0).data().toString(), selected);
        QCOMPARE(list->verticalScrollBar()->value(), down);
        QVERIFY(action(w, "editAction")->isEnabled());
    }

    void escapeStopsALongSearch() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(300000);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // The listing that opening started is a search like any other: Esc stops it (unless it
        // has ended meanwhile).
        if (w.isSearching()) {
            QTest::keyClick(w.resultList(), Qt::Key_Escape);
            QVERIFY(QTest::qWaitFor(noneSearching, 30000));
            for (const MessageRequest& m : dialogs.messages)
                QCOMPARE(m.text, QStringLiteral("データベースの検索を中止しました。"));
        }
        dialogs.clear();
        QSignalSpy finished(&w, &GV000000::searchFinished);

        QTest::keyClick(w.resultList(), Qt::Key_Escape); // no search: nothing happens
        QVERIFY(dialogs.messages.isEmpty());

        // The progress bar and Esc label show while the search runs, and no row is listed yet.
        dialogs.onMessage = [&](const MessageRequest&) {
            QVERIFY(!child<QProgressBar>(w, "progressBar")->isHidden());
            QVERIFY(child<QLabel>(w, "escLabel")->isHidden());
        };
        searchThroughForm(w, {});
        QVERIFY(!child<QLabel>(w, "escLabel")->isHidden());
        QCOMPARE(rows(w)->rowCount(), 0);
        QVERIFY(QTest::qWaitFor([&] { return status(w) != "-件" || finished.count(); }, 30000));
        QVERIFY2(w.isSearching(), "the search ended before Esc; the file is too small");
        const QString counted = status(w);
        QTest::keyClick(w.resultList(), Qt::Key_Escape);
        QVERIFY(waitForList(finished));

        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().text, QStringLiteral("データベースの検索を中止しました。"));
        QCOMPARE(dialogs.lastMessage().caption, QStringLiteral("キャンセル"));
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Information);
        QVERIFY(status(w).endsWith(u'件') && status(w) != "-件");
        QVERIFY(status(w).chopped(1).toInt() >= counted.chopped(1).toInt());
        const int listed = rows(w)->rowCount();
        QCOMPARE(size_t(listed), w.getDbMNG()->getList().size());
        // A stop that reaches the readers just as the last rows come in keeps them all.
        QVERIFY(listed >= counted.chopped(1).toInt() && listed <= 300000);
        QCOMPARE(rows(w)->columnCount(), 23);
    }

    // A new search cancels the running one; the list is rebuilt once, from the new search.
    void searchDuringSearch() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(100000);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(w.isSearching());
        // Kept only to compare addresses: the refresh must give the window a new store and not
        // reuse the one whose search is being cancelled.
        const DbMNG* abandoned = w.getDbMNG();
        action(w, "refreshAction")->trigger();
        QVERIFY(w.getDbMNG() != abandoned);
        QVERIFY(waitForList(finished));
        QVERIFY(!w.isSearching());
        QCOMPARE(rows(w)->rowCount(), 100000);
        QCOMPARE(status(w), QStringLiteral("100000件"));
        // The abandoned search reports nothing, not even its cancel.
        QTest::qWait(50);
        // The pause gives the abandoned search time to deliver a late signal, which would raise
        // the count to 2.
        QCOMPARE(finished.count(), 1);
        QVERIFY(dialogs.messages.isEmpty());
    }

    // The store is handed to the record commands only once its search has ended.
    void recordCommandsWaitForTheSearch() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(100000);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(w.isSearching());
        // During the search the export must stop at a warning, before it asks for a file.
        action(w, "csvButton")->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        QCOMPARE(dialogs.lastMessage().icon, Msg::Icon::Warning);
        QVERIFY(dialogs.fileDialogs.isEmpty());
        QVERIFY(waitForList(finished));
        action(w, "csvAction")->trigger();
        QCOMPARE(dialogs.fileDialogs.size(), 1); // the export asks for its file
        QCOMPARE(dialogs.fileDialogs.last().kind, FileDialogRequest::Kind::Save);
    }

    void rowCommandsFollowTheSelection() {
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QSignalSpy finished(&w, &GV000000::searchFinished);
        searchThroughForm(w, {});
        QVERIFY(waitForList(finished));
        QTableView* list = w.resultList();
        QWidget* viewport = list->viewport();
        QAction* edit = action(w, "editAction");
        QAction* remove = action(w, "deleteAction");
        // No row has been clicked yet: the finished search alone leaves a row selected and its
        // commands enabled.
        QVERIFY(edit->isEnabled() && remove->isEnabled());

        // visualRect() is in viewport coordinates, so the click has to go to the viewport and not
        // to the list widget.
        const QRect second = list->visualRect(rows(w)->index(1, 0));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, second.center());
        QCOMPARE(list->selectionModel()->selectedRows().size(), 1);
        QVERIFY(edit->isEnabled() && remove->isEnabled());

        list->clearSelection();
        // Five pixels above the bottom edge lies below the three rows, so the right click hits no
        // row and must not select one.
        QTest::mouseClick(viewport, Qt::RightButton, {}, QPoint(5, viewport->height() - 5));
        QVERIFY(!edit->isEnabled() && !remove->isEnabled());
        QVERIFY(action(w, "fitColumnsAction")->isEnabled());
        QVERIFY(!action(w, "sqlAction")->isEnabled());
    }

    void closeQuestion_data() {
        QTest::addColumn<Msg::Answer>("answer");
        QTest::newRow("yes") << Msg::Answer::Yes;
        QTest::newRow("no") << Msg::Answer::No;
    }
    void closeQuestion() {
        QFETCH(Msg::Answer, answer);
        TempDatabase db;
        fillRegister(db);
        RecordingDialogs dialogs;
        GV000000 w({db.path()});
        w.show();
        QSignalSpy closed(&w, &GV000000::closed);
        dialogs.answerMessages({answer});
        action(w, "exitAction")->trigger();
        QCOMPARE(dialogs.messages.size(), 1);
        // The whole request is compared, so text, caption, buttons and icon must all match.
        QCOMPARE(dialogs.lastMessage(),
                 (MessageRequest{QStringLiteral("Gaveloを終了しますか？"), QStringLiteral("終了確認"),
                                 Msg::Buttons::YesNo, Msg::Icon::Question}));
        const bool yes = answer == Msg::Answer::Yes;
        QCOMPARE(closed.count(), yes ? 1 : 0);
        QCOMPARE(w.isVisible(), !yes);
        QCOMPARE(w.getDbFilePath(), db.path());

        // The close box asks too.
        dialogs.answerMessages({Msg::Answer::No});
        // After a yes the window is hidden and has to be shown again before its close box can be
        // tried; after a no this changes nothing.
        w.show();
        w.close();
        QCOMPARE(dialogs.messages.size(), 2);
        QVERIFY(w.isVisible());
    }

    // Yes during a search ends the window at once; the detached search must not reach it.
    void closeDuringSearch() {
        TempDatabase db;
        db.createTable();
        db.insertSyntheticRows(100000);
        RecordingDialogs dialogs;
        // Made with new, so that the test can delete the window at a chosen moment, before the
        // event loop gets to run again.
        auto* w = new GV000000({db.path()});
        w->show();
        searchThroughForm(*w, {});
        QVERIFY(w->isSearching());
        // No answer is queued; the default reply has to let the close through, or this check
        // fails.
        QVERIFY(w->close());
        // The search stopped at the close, long before its last row.
        QVERIFY(BackgroundWorker::waitForRunningWork(std::chrono::seconds(30)));
        // Fewer rows than the table has shows that the search was cut short. The list is read only
        // after the wait above has seen the background work end.
        QVERIFY(w->getDbMNG()->getList().size() < 100000);
        // The window must be deleted before the wait below, so that whatever the worker has posted
        // is delivered when the window no longer exists.
        delete w;
        // Let the abandoned worker end and post into the event loop.
        QTest::qWait(200);
        QCOMPARE(dialogs.messages.size(), 1); // the close question only
    }
};

// Supplies main() with a QApplication, which the widgets need. The .moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
