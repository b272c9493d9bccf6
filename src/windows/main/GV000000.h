// GV000000: the main window. The number stays: code, tests and issues know the window by it.
#pragma once

#include "report/ReportSource.h"
#include "store/Command.h"
#include "store/RowOrder.h"
#include "store/SearchResult.h"
#include "windows/main/RegisterAccessMode.h"

#include <QMainWindow>
#include <QStringList>

#include <memory>
#include <optional>

class DbMNG;
class DeleteUndo;
class ExchangeTask;
class GV000200;
class GV010000;
class ListColumns;
class ListPictures;
class MainActions;
class ProgressMenu;
class QuickFilter;
class QLabel;
class QProgressBar;
class QTableView;
class ResultListModel;
class ResultSorter;
struct WorkResult;

// The main window: opens one database file at a time, runs searches over it in the
// background, lists the hits and starts every other window. Asks before the program ends.
class GV000000 : public QMainWindow {
    Q_OBJECT
public:
    // The first argument, if any, is the database file to open; the others are ignored.
    explicit GV000000(const QStringList& arguments = {}, QWidget* parent = nullptr);
    ~GV000000() override;

    // Opens the first path of the list; an empty list does nothing.
    void openWindow(const QStringList& paths);
    // Opens one database file and lists its rows in the background; the rows of the register
    // open before are dropped at once.
    void openWindow(const QString& path);
    // A later start of the program handed over its file (empty: none): comes to the front and
    // opens it, first asking to stop work that runs. An open record window is closed first as
    // its close box closes it (asking about changes not saved); while another window of the
    // program is open it only says how to open the file.
    void openHandedOver(const QString& path);

    // Runs the last command over the open file in the background.
    void dbSerch();

    const std::optional<QString>& getDbFilePath() const { return dbFilePath; }
    const std::optional<Command>& getCommand() const { return command; }
    // The store of the last search, or nullptr before the first one.
    const DbMNG* getDbMNG() const { return dbMNG.get(); }
    GV000200* searchForm() const { return searchForm_; }
    // Runs the export, the import, the backup and the restore in the background.
    ExchangeTask* exchangeTask() const { return exchange_; }
    QTableView* resultList() const { return list_; }
    // The list's pictures: the thumbnail column and the picture grid.
    ListPictures* listPictures() const { return pictures_; }
    ResultSorter* sorter() const { return sorter_; }
    // The 状態 menu and the progress the list shows.
    ProgressMenu* progressMenu() const { return progress_; }
    // The order the list shows (or will show once a sort ends): a header's sort when one was
    // chosen, else the order of the command.
    const std::optional<RowOrder>& shownOrder() const { return shownOrder_; }
    // True from the start of a search until its completion has arrived.
    bool isSearching() const;

signals:
    // A search's completion arrived; the list is rebuilt next (after any message).
    void searchEnded();
    // The list was rebuilt from an ended search.
    void searchFinished();
    // The user confirmed the close question; the program ends.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The commands' actions to the window's work.
    void connectActions();
    // The menus, with what the list's parts add to them.
    void buildMenus();
    void buildStatusBar();
    void buildResultList();
    // At a start without a file: the register open last, when the user turned that on.
    void reopenLastRegister();
    void fillRecentMenu();
    // Saves the window's size and place and the list's columns for the next start.
    void rememberLayout();
    void enableFileCommands();

    void openCommand();
    void searchCommand();
    void refreshCommand();
    void newAuctionCommand();
    void manualEntryCommand();
    void showNewRecordWindow(GV010000& w);
    void itemPageCommand();
    void aboutCommand();
    void summaryCommand();
    void fitColumns();
    void editCommand();
    void duplicateCommand();
    void deleteCommand();
    void csvExportCommand();
    void csvExportSelectionCommand();
    // The selected rows (positions among the store's rows) in the order shown.
    Permutation selectedRows() const;
    void csvImportCommand();
    void backupCommand();
    void restoreCommand();
    void reportPdfCommand();
    void printCommand();
    // The rows shown, in the order shown, for a report.
    ReportSource shownRows() const;
    void updateRowCommands();
    // The list's (or the grid's) context menu, at a point on the screen.
    void showListContextMenu(const QPoint& globalPos);
    // A click on a column's header: that column in ascending order, or the other way round when
    // the list is in its order already.
    void headerClicked(int section);
    // The header's sort mark for shownOrder_ over the columns listed now.
    void showSortIndicator();
    // Whether the rows are listed in the order of the 状態 column, and that order put on them.
    bool byProgress() const;
    void sortByProgress();
    void showTotal();
    // Shows the rows of the full order that the quick filter keeps, and their count and total.
    void applyFilter();
    void showShownCount();

    // Search handlers; a completion or report of an abandoned search never reaches them.
    void searchProgressChanged(int rowsRead);
    void searchCompleted(const WorkResult& result);
    void DBSerchFinished();
    // Stops a running search and drops whatever it still reports.
    void abandonRunningSearch();
    // False (after telling the user) while the last search's rows are still being read.
    bool storeReadable();
    int selectedRow() const;
    // The auction ID of a listed row (its store row), empty when the rows hold no such column.
    QString listedAuctionId(int storeRow) const;
    // After a change to the file: the search is run again, keeping what the list shows.
    void refreshAfterChange();
    // Lists every row of the open register (a register opened, created, restored or imported
    // into); keepView keeps the list's widths, selection and place as a refresh does.
    void listWholeRegister(bool keepView);
    // False (after telling the user) when the list shows no row for a command to use.
    bool hasShownRows(const QString& what);
    // Keeps what the list shows for the next search's rows (a refresh of the same command).
    void keepShownView();

    std::optional<QString> dbFilePath;
    std::optional<Command> command;
    std::unique_ptr<DbMNG> dbMNG;
    // The result of the last ended search, handed whole to the list, its pictures, columns and
    // filter. While a search runs it holds the columns the list keeps and no row; empty while
    // no register is open.
    SearchResult shown_;
    std::optional<RowOrder> shownOrder_;
    // A header's sort chosen by the user; kept for the next search and refresh.
    bool headerSortChosen_ = false;
    quint64 searchGeneration_ = 0;
    // What the list showed when a refresh began, given back to the rows it brings when they have
    // the same columns: the column widths, the selected record and where the list was scrolled.
    struct ShownView {
        QStringList columns;
        QList<int> widths;
        QString selectedId;
        int horizontal = 0;
        int vertical = 0;
    };
    std::optional<ShownView> keptView_;
    // The selection and the scroll of a kept view, put back once the filter's match is in.
    std::optional<ShownView> viewAfterMatch_;
    void restoreRowsInView(const ShownView& view);
    QString lastOpenedFile_;

    GV000200* searchForm_ = nullptr;
    ExchangeTask* exchange_ = nullptr;
    ResultListModel* model_ = nullptr;
    ResultSorter* sorter_ = nullptr;
    ListColumns* columns_ = nullptr;
    ListPictures* pictures_ = nullptr;
    ProgressMenu* progress_ = nullptr;
    QTableView* list_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QLabel* escLabel_ = nullptr;
    std::unique_ptr<RegisterAccessMode> access_;

    std::unique_ptr<MainActions> actions_;
    QuickFilter* quickFilter_ = nullptr;
    // Every row of the search in the order shown, before the quick filter.
    Permutation fullOrder_;
    DeleteUndo* deleteUndo_ = nullptr;
};
