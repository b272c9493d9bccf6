#include "windows/main/GV000000.h"

#include "pictures/ImageFiles.h"
#include "save/PictureIntent.h"
#include "settings/RecentFiles.h"
#include "settings/Settings.h"
#include "store/AmountColumn.h"
#include "store/DBRecord.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "store/SearchQuery.h"
#include "summary/Totals.h"
#include "windows/about/FileTypeCommands.h"
#include "windows/about/GV000100.h"
#include "windows/common/DesignScale.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/ScreenFit.h"
#include "windows/common/UserDialogs.h"
#include "windows/common/WindowPlacement.h"
#include "windows/main/DeleteUndo.h"
#include "windows/main/ExchangeCommands.h"
#include "windows/main/ExchangeTask.h"
#include "windows/main/ListColumns.h"
#include "windows/main/ListFont.h"
#include "windows/main/ListPictures.h"
#include "windows/main/MainActions.h"
#include "windows/main/PictureGrid.h"
#include "windows/main/ProgramIcon.h"
#include "windows/main/ProgressFilter.h"
#include "windows/main/ProgressMenu.h"
#include "windows/main/QuickFilter.h"
#include "windows/main/RecordCommands.h"
#include "windows/main/RegisterCommands.h"
#include "windows/main/ReportCommands.h"
#include "windows/main/ResultListModel.h"
#include "windows/main/ResultSorter.h"
#include "windows/main/UserGuide.h"
#include "windows/record/GV010000.h"
#include "windows/search/GV000200.h"
#include "windows/settings/GV000400.h"
#include "windows/summary/GV000300.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kTitle = QStringLiteral("Gavelo");
// WindowPlacement builds its stored keys from this, "main/geometry" and "main/maximized", so
// another value here would lose the place the user left the window at.
const QString kPlacementKey = QStringLiteral("main");
const QString kNotFoundCaption = QStringLiteral("エラー");
// "カラム幅調整" measures at most this many rows (every row of a smaller result, else the
// visible ones and those around them): long descriptions make each measured row costly.
constexpr int kFitSampleRows = 1000;

} // namespace

GV000000::GV000000(const QStringList& arguments, QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("GV000000"));
    setWindowTitle(kTitle);
    setWindowIcon(programIcon());

    actions_ = std::make_unique<MainActions>(this);
    connectActions();
    buildResultList();
    buildMenus();
    actions_->addToolBar();
    buildStatusBar();

    const DesignScale s(font());
    resize(s.size(829, 506));
    boundToScreen(*this);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Where the user left the window last time, if anywhere, kept on the screens there are now.
    WindowPlacement::restore(this, kPlacementKey);
    // The sort chosen last time orders the first search too.
    if (const std::optional<ListColumns::Sort> sort = columns_->rememberedSort()) {
        shownOrder_ = RowOrder{sort->column, sort->descending, headerCompare(sort->column)};
        headerSortChosen_ = true;
    }

    searchForm_ = new GV000200(this);
    exchange_ = new ExchangeTask(this);
    // Esc is looked at before the focused control gets it.
    qApp->installEventFilter(this);

    if (!arguments.isEmpty())
        openWindow(arguments);
    else
        reopenLastRegister();
}

void GV000000::rememberLayout() {
    WindowPlacement::save(this, kPlacementKey);
    columns_->save();
}

void GV000000::reopenLastRegister() {
    // Only when the user asked for it, and quietly: a register that has gone since stays on the
    // list, where choosing it says so.
    if (!Settings::reopenLastRegister())
        return;
    const QStringList recent = RecentFiles::list();
    if (!recent.isEmpty() && QFileInfo(recent.first()).isFile())
        openWindow(recent.first());
}

void GV000000::fillRecentMenu() {
    RegisterCommands::fillRecentMenu(actions_->recentMenu, this,
                                     [this](const QString& path) { openWindow(path); });
}

GV000000::~GV000000() {
    // Runs while the list and its columns still exist; they are children and are deleted later by
    // the base class. It also covers a window destroyed without passing through closeEvent().
    rememberLayout();
    // The filter reads members of this window, so the application must stop calling it before they
    // go.
    qApp->removeEventFilter(this);
}

void GV000000::connectActions() {
    deleteUndo_ = new DeleteUndo(this);
    connect(deleteUndo_, &DeleteUndo::undone, this, [this] { refreshAfterChange(); });
    const MainActions& acts = *actions_;
    for (QAction* a : {acts.openAction, acts.openButton})
        connect(a, &QAction::triggered, this, &GV000000::openCommand);
    for (QAction* a : {acts.csvAction, acts.csvButton})
        connect(a, &QAction::triggered, this, &GV000000::csvExportCommand);
    for (QAction* a : {acts.searchAction, acts.searchButton})
        connect(a, &QAction::triggered, this, &GV000000::searchCommand);
    for (QAction* a : {acts.refreshAction, acts.refreshButton})
        connect(a, &QAction::triggered, this, &GV000000::refreshCommand);
    for (QAction* a : {acts.newAuctionAction, acts.newAuctionButton})
        connect(a, &QAction::triggered, this, &GV000000::newAuctionCommand);
    for (QAction* a : {acts.manualEntryAction, acts.manualEntryButton})
        connect(a, &QAction::triggered, this, &GV000000::manualEntryCommand);
    connect(acts.newAction, &QAction::triggered, this, [this] {
        RegisterCommands::createNew(this, dbFilePath, [this](const QString& path) { openWindow(path); });
    });
    connect(acts.settingsAction, &QAction::triggered, this, [this] {
        GV000400 w(this);
        w.exec();
    });
    connect(acts.guideAction, &QAction::triggered, this, [this] { UserGuide::open(this); });
    connect(acts.csvImportAction, &QAction::triggered, this, &GV000000::csvImportCommand);
    connect(acts.backupAction, &QAction::triggered, this, &GV000000::backupCommand);
    connect(acts.restoreAction, &QAction::triggered, this, &GV000000::restoreCommand);
    connect(acts.reportPdfAction, &QAction::triggered, this, &GV000000::reportPdfCommand);
    connect(acts.printAction, &QAction::triggered, this, &GV000000::printCommand);
    for (QAction* a : {acts.summaryAction, acts.summaryButton})
        connect(a, &QAction::triggered, this, &GV000000::summaryCommand);
    connect(acts.exitAction, &QAction::triggered, this, &QWidget::close);
    connect(acts.registerTypeAction, &QAction::triggered, this, [this] { registerFileTypeCommand(this); });
    connect(acts.removeTypeAction, &QAction::triggered, this, [this] { removeFileTypeCommand(this); });
    connect(acts.aboutAction, &QAction::triggered, this, &GV000000::aboutCommand);
    connect(acts.fitColumnsAction, &QAction::triggered, this, &GV000000::fitColumns);
    connect(acts.editAction, &QAction::triggered, this, &GV000000::editCommand);
    connect(acts.duplicateAction, &QAction::triggered, this, &GV000000::duplicateCommand);
    connect(acts.deleteAction, &QAction::triggered, this, &GV000000::deleteCommand);
    connect(acts.csvSelectionAction, &QAction::triggered, this, &GV000000::csvExportSelectionCommand);
    connect(acts.itemPageAction, &QAction::triggered, this, &GV000000::itemPageCommand);
}

void GV000000::buildMenus() {
    actions_->addMenus({progress_->csvAction(), pictures_, progress_->menu(), deleteUndo_->action()});
    connect(actions_->recentMenu, &QMenu::aboutToShow, this, &GV000000::fillRecentMenu);
    fillRecentMenu();
    progress_->followEnabled(actions_->csvAction);
    connect(progress_->csvAction(), &QAction::triggered, this, [this] {
        if (storeReadable())
            RecordCommands::exportCsv(this, *exchange_, dbFilePath, dbMNG.get(), model_->order(),
                                      progress_->column().progresses());
    });
}

void GV000000::buildStatusBar() {
    const DesignScale s(font());
    statusLabel_ = new QLabel(QStringLiteral("DBを開いてください"), this);
    statusLabel_->setObjectName(QStringLiteral("statusLabel"));
    statusLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Wide enough for "12345 / 100000 件" while the list is filtered.
    statusLabel_->setMinimumSize(s.size(105, 17));

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 0); // marquee: runs without a value
    progressBar_->setTextVisible(false);
    progressBar_->setFixedSize(s.size(100, 16));
    progressBar_->hide();

    escLabel_ = new QLabel(QStringLiteral("Esc検索中止"), this);
    escLabel_->setObjectName(QStringLiteral("escLabel"));
    escLabel_->hide();

    totalLabel_ = new QLabel(this);
    totalLabel_->setObjectName(QStringLiteral("totalLabel"));
    totalLabel_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    totalLabel_->setMinimumHeight(s.y(17));
    totalLabel_->hide();

    statusBar()->addWidget(statusLabel_);
    statusBar()->addWidget(totalLabel_);
    statusBar()->addWidget(progressBar_);
    statusBar()->addWidget(escLabel_);
    progress_->addCountsTo(statusBar());
    statusBar()->setMinimumHeight(s.y(22));
    access_ = std::make_unique<RegisterAccessMode>(
        statusBar(),
        QList<QAction*>{actions_->csvImportAction, actions_->newAuctionAction, actions_->newAuctionButton,
                        actions_->manualEntryAction, actions_->manualEntryButton},
        QList<QAction*>{actions_->editAction, actions_->duplicateAction, actions_->deleteAction,
                        progress_->menuAction()});
}

void GV000000::buildResultList() {
    model_ = new ResultListModel(this);
    list_ = new QTableView(this);
    list_->setObjectName(QStringLiteral("resultList"));
    list_->setModel(model_);
    progress_ = new ProgressMenu(this, model_);
    progress_->setSelectedIds([this] {
        QStringList ids;
        for (const quint32 row : selectedRows())
            ids << listedAuctionId(int(row));
        return ids;
    });
    list_->setFont(resultListFont());
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Shift and Ctrl with a click choose several rows, to delete or export together.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setShowGrid(false);
    list_->setWordWrap(false);
    list_->setCornerButtonEnabled(false);
    list_->verticalHeader()->hide();
    // Fixed row heights keep the rebuild and the first paint independent of the row count.
    list_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    list_->verticalHeader()->setDefaultSectionSize(QFontMetrics(list_->font()).height() + 4);
    QHeaderView* header = list_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    header->setDefaultSectionSize(DesignScale(font()).x(75));
    header->setMinimumSectionSize(1);
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(false);
    connect(header, &QHeaderView::sectionClicked, this, &GV000000::headerClicked);
    columns_ = new ListColumns(list_, this);
    sorter_ = new ResultSorter(this);
    connect(sorter_, &ResultSorter::sorted, this, [this](const Permutation& order) {
        fullOrder_ = order;
        if (quickFilter_->isActive())
            quickFilter_->match(fullOrder_);
        else
            model_->setOrder(order);
    });
    quickFilter_ = new QuickFilter(this);
    connect(quickFilter_, &QuickFilter::changed, this, &GV000000::applyFilter);
    progress_->attachTo(quickFilter_);
    // The rows a match kept, made off this thread for a large result: only shown here.
    connect(quickFilter_, &QuickFilter::matched, this, [this] {
        if (!dbMNG || isSearching())
            return;
        model_->showRows(quickFilter_->takeMatched());
        showShownCount();
        if (const std::optional<ShownView> view = std::exchange(viewAfterMatch_, std::nullopt))
            restoreRowsInView(*view);
    });
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(quickFilter_);
    layout->addWidget(list_, 1);
    list_->hide();
    quickFilter_->hide();
    setCentralWidget(central);
    pictures_ = new ListPictures(list_, this);
    // The grid takes the list's commands: the same menu, a double click edits, Enter and Delete.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{list_, pictures_->grid()}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& pos) { showListContextMenu(view->viewport()->mapToGlobal(pos)); });
        connect(view, &QAbstractItemView::doubleClicked, this, &GV000000::editCommand);
        view->viewport()->installEventFilter(this);
        view->installEventFilter(this);
    }
}

bool GV000000::isSearching() const {
    return dbMNG && dbMNG->isQueryRunning();
}

void GV000000::openWindow(const QStringList& paths) {
    // Only the first path is opened; further ones are ignored, and an empty list does nothing.
    if (!paths.isEmpty())
        openWindow(paths.first());
}

void GV000000::openWindow(const QString& path) {
    // A restore there cut short by a crash is undone first: it may have placed this very file.
    ExchangeCommands::finishInterruptedRestores(this, path);
    if (!QFileInfo(path).isFile()) {
        showMessage(this,
                    QStringLiteral("指定されたファイルが見つかりませんでした。\n") +
                        QDir::toNativeSeparators(path),
                    kNotFoundCaption, Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }
    // A file that is no register is refused now, not at the first search; one the program may
    // only read is looked at without writing anything beside it.
    const RegisterAccess::Kind access = RegisterAccess::probe(path);
    const bool readOnly = access != RegisterAccess::Kind::Writable;
    if (const QString problem = DbMNG::registerProblem(path, readOnly); !problem.isEmpty()) {
        showMessage(this, problem, QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }
    // What a save that was stopped midway left in the image folder is settled.
    if (const std::optional<QString> folder = ImageFiles::folderOf(path); folder && !readOnly)
        PictureIntent::settleLeftovers(path, *folder);
    // And what a delete or its undo stopped midway left (pictures between the folder and 削除済み).
    if (!readOnly)
        RowsDelete::settleLeftovers(path);
    // Rows of the previous file's running search must not be listed under the new file, nor
    // its ended search's rows used by any command.
    abandonRunningSearch();
    dbMNG.reset();
    shown_ = SearchResult();

    dbFilePath = path;
    deleteUndo_->registerChanged(path);
    RecentFiles::add(path);
    setWindowTitle(kTitle + QStringLiteral(" : [") + QDir::toNativeSeparators(path) + QLatin1Char(']'));
    pictures_->showView();
    quickFilter_->show();
    quickFilter_->clearRows();
    fullOrder_.clear();
    enableFileCommands();
    access_->setAccess(access);
    progress_->setRegister(path, readOnly);
    totalLabel_->hide();
    sorter_->cancel();
    model_->clear();
    listWholeRegister(false);
}

void GV000000::listWholeRegister(bool keepView) {
    if (!dbFilePath)
        return;
    if (keepView)
        keepShownView();
    else
        keptView_.reset();
    command = SearchQuery().command();
    dbSerch();
}

bool GV000000::hasShownRows(const QString& what) {
    if (dbMNG && model_->rowCount() > 0)
        return true;
    showMessage(this,
                what + QStringLiteral("する行がありません。\n記録を登録するか、検索の条件や絞り込みを変えて"
                                      "一覧に行を表示してから、もう一度実行してください。"),
                QString(), Msg::Buttons::Ok, Msg::Icon::Information);
    return false;
}

void GV000000::openHandedOver(const QString& path) {
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
    // A modal window blocks input to this one, so it is raised afterwards and gets the focus;
    // otherwise the main window could cover it and seem to be stuck.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal) {
        modal->raise();
        modal->activateWindow();
    }
    // An empty path asks for nothing more than to bring the program to the front.
    if (path.isEmpty())
        return;
    const QString caption = QStringLiteral("ファイルを開く");
    const QString shown = QDir::toNativeSeparators(path);
    if (exchange_->isBusy() || isSearching()) {
        // The question is a child of the modal window when there is one, since a box that belongs
        // to the blocked main window could end up behind it.
        if (showMessage(modal ? modal : this,
                        QStringLiteral("実行中の作業を中止して、次のファイルを開きますか？\n") + shown,
                        caption, Msg::Buttons::YesNo, Msg::Icon::Question) != Msg::Answer::Yes)
            return;
        // Waits in an event loop until the work has ended and its dialog is deleted, which is why
        // modal is looked up again below instead of being reused.
        exchange_->cancelAndWait();
        abandonRunningSearch();
        // The work's own window closes as it ends.
        modal = QApplication::activeModalWidget();
    }
    GV010000* record = nullptr;
    for (GV010000* open : findChildren<GV010000*>())
        if (open->isVisible())
            record = open;
    // A record window is the one kind of window that is closed here. Any other modal window still
    // open leads to the message further down, and the file is not opened.
    if (record) {
        // Closed as its close box closes it, which asks first about changes not saved yet.
        record->reject();
        if (record->isVisible())
            return; // kept open by the user, or closing once its save has stored the row
        // Opened once the record window's own loop has ended.
        QTimer::singleShot(0, this, [this, path] { openHandedOver(path); });
        return;
    }
    if (modal) {
        showMessage(modal,
                    QStringLiteral("開いているウィンドウを閉じてから、もう一度ファイルを開いてください。\n") +
                        shown,
                    caption, Msg::Buttons::Ok, Msg::Icon::Information);
        return;
    }
    openWindow(path);
}

void GV000000::enableFileCommands() {
    for (QAction* a : actions_->registerCommands())
        a->setEnabled(true);
    actions_->searchMenu->setEnabled(true);
}

void GV000000::openCommand() {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("開くDBファイルを選択してください");
    request.filter = DialogFolders::registerFilter();
    request.initialPath = lastOpenedFile_;
    const std::optional<QString> chosen =
        DialogFolders::choose(this, request, DialogFolders::Register,
                              dbFilePath ? QFileInfo(*dbFilePath).absolutePath() : QString());
    if (!chosen)
        return;
    lastOpenedFile_ = *chosen;
    openWindow(*chosen);
}

void GV000000::searchCommand() {
    searchForm_->exec();
    // A cancelled form leaves the list, and the command a refresh runs, as they were.
    if (std::optional<Command> chosen = searchForm_->getCommand()) {
        command = std::move(chosen);
        progress_->filter()->setChoice(searchForm_->getProgressChoice().value_or(ProgressChoice{}));
        dbSerch();
    }
}

void GV000000::refreshCommand() {
    keepShownView();
    dbSerch();
}

void GV000000::keepShownView() {
    // The list's widths, selection and place stay for the rows of the same columns.
    keptView_.reset();
    if (!dbMNG || isSearching() || model_->columnCount() == 0)
        return;
    ShownView view;
    view.columns = shown_.columns();
    for (int i = 0; i < list_->horizontalHeader()->count(); ++i)
        view.widths << list_->horizontalHeader()->sectionSize(i);
    if (const int row = selectedRow(); row >= 0)
        view.selectedId = listedAuctionId(row);
    view.horizontal = list_->horizontalScrollBar()->value();
    view.vertical = list_->verticalScrollBar()->value();
    keptView_ = view;
}

void GV000000::dbSerch() {
    if (!dbFilePath || dbFilePath->isEmpty()) {
        showMessage(this, QStringLiteral("入力元DBファイルパスを指定してください。"),
                    QStringLiteral("入力エラー"), Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }
    if (!command || command->statement.isEmpty())
        return;
    if (!QFileInfo(*dbFilePath).isFile()) {
        showMessage(this,
                    QStringLiteral("指定されたファイルが見つかりません！\n") +
                        QDir::toNativeSeparators(*dbFilePath),
                    kNotFoundCaption, Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }

    abandonRunningSearch();
    sorter_->cancel();
    statusLabel_->setText(QStringLiteral("-件"));
    totalLabel_->hide();
    escLabel_->show();
    model_->clearRows();
    quickFilter_->clearRows();
    fullOrder_.clear();

    // A header's sort chosen earlier orders this search's rows too, in place of the command's.
    // The 状態 column is no column of the table: its order is put on the rows once they are read.
    Command run = *command;
    const bool progressSort = headerSortChosen_ && byProgress();
    if (headerSortChosen_ && shownOrder_ && !progressSort)
        run.order = shownOrder_;
    if (!progressSort)
        shownOrder_ = run.order;

    // The previous rows go before the next are read; the columns stay, as the list keeps them.
    shown_ = SearchResult(shown_.columns(), nullptr, nullptr, std::nullopt);
    // The previous store goes here; a search it still ran is detached and forgotten.
    dbMNG = std::make_unique<DbMNG>();
    const quint64 generation = ++searchGeneration_;
    dbMNG->setDbFilePath(*dbFilePath);
    dbMNG->setReadOnly(access_->readOnly());
    dbMNG->setCommand(run);
    dbMNG->setImportProgressChanged2([this, generation](int rowsRead) {
        if (generation == searchGeneration_)
            searchProgressChanged(rowsRead);
    });
    dbMNG->setImportRunWorkerCompleted2([this, generation](const WorkResult& result) {
        if (generation == searchGeneration_)
            searchCompleted(result);
    });
    dbMNG->Import2();
    progressBar_->show();
}

void GV000000::abandonRunningSearch() {
    if (!isSearching())
        return;
    dbMNG->ImportCancel2();
    // Cancelling alone would still lead to searchCompleted() and its "cancelled" message. The
    // raised number makes both callbacks ignore this search, so the progress bar and the Esc hint
    // have to be hidden here.
    ++searchGeneration_;
    progressBar_->hide();
    escLabel_->hide();
}

void GV000000::searchProgressChanged(int rowsRead) {
    statusLabel_->setText(QString::number(rowsRead) + u'件');
}

void GV000000::searchCompleted(const WorkResult& result) {
    const quint64 generation = searchGeneration_;
    shown_ = dbMNG->result();
    emit searchEnded();
    escLabel_->hide();
    if (result.isError()) {
        showMessage(this,
                    QStringLiteral("DBファイルを検索できませんでした。ファイルが移動または変更されていないか"
                                   "確かめて、もう一度開いてください。\n") +
                        result.message,
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
    } else if (result.isCancelled()) {
        showMessage(this, QStringLiteral("データベースの検索を中止しました。"), QStringLiteral("キャンセル"),
                    Msg::Buttons::Ok, Msg::Icon::Information);
    } else {
        statusLabel_->setText(QString::number(shown_.rowCount()) + u'件');
        showTotal();
    }
    // A search started while the message was open owns the list now.
    if (generation != searchGeneration_)
        return;
    progressBar_->hide();
    DBSerchFinished();
}

void GV000000::DBSerchFinished() {
    progress_->reload(shown_.columns());
    model_->showResult(shown_);
    pictures_->showRows(shown_, dbFilePath.value_or(QString()));
    fullOrder_ = shown_.order();
    quickFilter_->setRows(shown_);
    if (quickFilter_->isActive())
        quickFilter_->match(fullOrder_);
    if (byProgress())
        sortByProgress();
    // The sort mark first: a caption is fitted with room for it.
    showSortIndicator();
    // Every rebuild gives the columns the order the user dragged them into, and each the width
    // the user left it at or one fitted to its rows.
    columns_->arrange(shown_, model_->extraColumn() >= 0 ? ProgressColumn::NAME : QString());
    ProgressColumn::place(list_->horizontalHeader(), columns_->arranged(), columns_->rememberedOrder());
    QHeaderView* header = list_->horizontalHeader();
    const std::optional<ShownView> view = std::exchange(keptView_, std::nullopt);
    viewAfterMatch_.reset();
    if (view && view->columns == shown_.columns() && view->widths.size() == header->count()) {
        // The same columns again (a refresh, a change saved): the list stays as the user left it.
        for (int i = 0; i < header->count(); ++i)
            header->resizeSection(i, view->widths[i]);
        // The rows a filter keeps of a large result come later, and the view with them.
        if (quickFilter_->isMatching())
            viewAfterMatch_ = view;
        else
            restoreRowsInView(*view);
    } else {
        // A new result shows the list from its start: the first columns in sight, also when
        // there is no row.
        list_->horizontalScrollBar()->setValue(0);
        list_->verticalScrollBar()->setValue(0);
    }
    emit searchFinished();
}

void GV000000::restoreRowsInView(const ShownView& view) {
    if (!view.selectedId.isEmpty())
        for (int r = 0; r < model_->rowCount(); ++r)
            if (listedAuctionId(model_->storeRow(r)) == view.selectedId) {
                list_->selectRow(r);
                updateRowCommands();
                break;
            }
    list_->horizontalScrollBar()->setValue(view.horizontal);
    list_->verticalScrollBar()->setValue(view.vertical);
}

QString GV000000::listedAuctionId(int storeRow) const {
    if (storeRow < 0 || size_t(storeRow) >= shown_.rowCount())
        return {};
    const int column = columnIndex(shown_.columns(), DbMNG::SQL_AUCTIONID);
    return column < 0 ? QString() : shown_.rows()[size_t(storeRow)].getItem(column);
}

void GV000000::refreshAfterChange() {
    // Before the first search there is nothing to run again, so a record saved then does not
    // appear until the user searches.
    if (!command || !dbFilePath)
        return;
    keepShownView();
    dbSerch();
}

void GV000000::showTotal() {
    const std::optional<AmountSum>& total = shown_.total();
    totalLabel_->setVisible(total.has_value());
    if (total)
        totalLabel_->setText(Totals::totalText(*total));
}

void GV000000::applyFilter() {
    if (!dbMNG || isSearching() || model_->columnCount() == 0)
        return;
    quickFilter_->match(fullOrder_);
}

void GV000000::showShownCount() {
    const qsizetype all = qsizetype(shown_.rowCount());
    if (!quickFilter_->isActive()) {
        statusLabel_->setText(QString::number(all) + u'件');
        showTotal();
        return;
    }
    statusLabel_->setText(QStringLiteral("%1 / %2 件").arg(model_->rowCount()).arg(all));
    if (shown_.total()) {
        totalLabel_->setText(Totals::totalText(quickFilter_->matchedTotal()));
        totalLabel_->show();
    }
}

bool GV000000::byProgress() const {
    return shownOrder_ && shownOrder_->column == ProgressColumn::NAME;
}

void GV000000::sortByProgress() {
    // Rows at one step keep the order they are listed in.
    sorter_->sortByKey(shown_.sharedRows(), fullOrder_, progress_->column().orderKey(),
                       shownOrder_->descending);
}

void GV000000::showSortIndicator() {
    QHeaderView* header = list_->horizontalHeader();
    const int section = !shownOrder_   ? -1
                        : byProgress() ? model_->extraColumn()
                                       : columnIndex(shown_.columns(), shownOrder_->column);
    header->setSortIndicatorShown(section >= 0);
    header->setSortIndicator(section, shownOrder_ && shownOrder_->descending ? Qt::DescendingOrder
                                                                             : Qt::AscendingOrder);
}

void GV000000::headerClicked(int section) {
    // Only the rows of an ended search are put in order; the mark the click may have moved is
    // set back to the order shown.
    if (dbMNG && !isSearching() && section >= 0 && section == model_->extraColumn()) {
        const bool descending = byProgress() && !shownOrder_->descending;
        shownOrder_ = RowOrder{ProgressColumn::NAME, descending, RowCompare::Number};
        headerSortChosen_ = true;
        columns_->rememberSort(ProgressColumn::NAME, descending);
        sortByProgress();
    } else if (dbMNG && !isSearching() && model_->columnCount() > 0 && section < shown_.columnCount()) {
        const QString column = shown_.columns().at(section);
        const bool same = shownOrder_ && shownOrder_->column.compare(column, Qt::CaseInsensitive) == 0;
        const bool descending = same && !shownOrder_->descending;
        shownOrder_ = RowOrder{column, descending, headerCompare(column)};
        headerSortChosen_ = true;
        columns_->rememberSort(column, descending);
        sorter_->sort(shown_.sharedRows(), section, shownOrder_->compare, descending);
    }
    showSortIndicator();
}

bool GV000000::storeReadable() {
    // True as well when no search has been made at all, so callers test dbMNG themselves where
    // they need a store.
    if (!isSearching())
        return true;
    showMessage(this, QStringLiteral("検索中です。検索が終わってからもう一度実行してください。"),
                QStringLiteral("検索中"), Msg::Buttons::Ok, Msg::Icon::Warning);
    return false;
}

int GV000000::selectedRow() const {
    // With several rows chosen, the one the user clicked last.
    const QModelIndex current = list_->selectionModel()->currentIndex();
    // The current row need not be a selected one: a Ctrl click that takes a row out of the
    // selection leaves it current. In that case the first selected row is used, or -1 when there
    // is none.
    if (current.isValid() && list_->selectionModel()->isRowSelected(current.row()))
        return model_->storeRow(current.row());
    const QModelIndexList rows = list_->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : model_->storeRow(rows.first().row());
}

Permutation GV000000::selectedRows() const {
    QList<int> shown;
    for (const QModelIndex& index : list_->selectionModel()->selectedRows())
        shown << index.row();
    // The selection model does not promise rows in the order seen on screen. Sorting the screen
    // positions first makes the result follow the list: rows 5 and 2 come out as 2, then 5, each
    // turned into its store position.
    std::sort(shown.begin(), shown.end());
    Permutation rows;
    rows.reserve(size_t(shown.size()));
    for (const int r : shown)
        if (const int row = model_->storeRow(r); row >= 0)
            rows.push_back(quint32(row));
    return rows;
}

void GV000000::fitColumns() {
    if (model_->rowCount() == 0)
        return;
    list_->horizontalHeader()->setResizeContentsPrecision(kFitSampleRows);
    list_->resizeColumnsToContents();
}

void GV000000::editCommand() {
    // A double click edits too; a register the program may only read has nothing to save into.
    if (access_->readOnly())
        return;
    const int row = selectedRow();
    if (row < 0 || !dbMNG || !dbFilePath || !storeReadable())
        return;
    if (RecordCommands::edit(this, *dbFilePath, *dbMNG, row))
        refreshAfterChange();
    else
        // The record window stores the progress apart from a save.
        progress_->refresh();
}

void GV000000::duplicateCommand() {
    if (access_->readOnly())
        return;
    const int row = selectedRow();
    if (row < 0 || !dbMNG || !dbFilePath || !storeReadable())
        return;
    // The callback sends the copy through the same window handling as any new record, so the open
    // register is set as the place to save into.
    if (RecordCommands::duplicate(this, *dbFilePath, *dbMNG, row,
                                  [this](GV010000& w) { showNewRecordWindow(w); }))
        refreshAfterChange();
}

void GV000000::deleteCommand() {
    if (access_->readOnly())
        return;
    const Permutation rows = selectedRows();
    if (rows.empty() || !dbMNG || !storeReadable())
        return;
    const bool changed =
        rows.size() == 1 ? RecordCommands::remove(this, *dbMNG, int(rows.front()), &deleteUndo_->deletes())
                         : RecordCommands::removeMany(this, *dbMNG, rows, &deleteUndo_->deletes());
    deleteUndo_->deleted();
    if (changed)
        refreshAfterChange();
}

void GV000000::csvExportSelectionCommand() {
    if (!storeReadable())
        return;
    const Permutation rows = selectedRows();
    if (rows.empty() || !dbMNG) {
        hasShownRows(QStringLiteral("出力"));
        return;
    }
    RecordCommands::exportCsv(this, *exchange_, dbFilePath, dbMNG.get(), rows);
}

void GV000000::csvExportCommand() {
    // No row shown is no row to write: an empty order would mean every row of the store.
    if (!storeReadable() || !hasShownRows(QStringLiteral("出力")))
        return;
    RecordCommands::exportCsv(this, *exchange_, dbFilePath, dbMNG.get(), model_->order());
}

void GV000000::csvImportCommand() {
    ExchangeCommands::importCsv(this, *exchange_, dbFilePath, [this] { listWholeRegister(true); });
}

void GV000000::backupCommand() {
    ExchangeCommands::backup(this, *exchange_, dbFilePath);
}

void GV000000::restoreCommand() {
    ExchangeCommands::restore(this, *exchange_, [this](const QString& path) { openWindow(path); });
}

ReportSource GV000000::shownRows() const {
    ReportSource source;
    source.madeAt = QDateTime::currentDateTime();
    if (dbFilePath)
        source.registerName = QFileInfo(*dbFilePath).fileName();
    if (dbMNG && !dbMNG->isQueryRunning()) {
        source.columnNames = shown_.columns();
        source.rows = shown_.sharedRows();
        source.order = model_->order();
    }
    return source;
}

void GV000000::reportPdfCommand() {
    if (dbFilePath && storeReadable() && hasShownRows(QStringLiteral("出力")))
        ReportCommands::exportPdf(this, *exchange_, *dbFilePath, shownRows());
}

void GV000000::printCommand() {
    if (dbFilePath && storeReadable() && hasShownRows(QStringLiteral("印刷")))
        ReportCommands::print(this, *exchange_, shownRows());
}

void GV000000::newAuctionCommand() {
    GV010000 w(this);
    showNewRecordWindow(w);
}

void GV000000::manualEntryCommand() {
    GV010000 w(GV010000::NewRecord::Manual, this);
    showNewRecordWindow(w);
}

void GV000000::showNewRecordWindow(GV010000& w) {
    // A new record is saved into the database open now, unless the user goes elsewhere.
    if (dbFilePath)
        w.setOpenDatabase(*dbFilePath);
    // A listing still reading the register would hold up the save's write: it is stopped and
    // run again once the window has gone.
    const bool listing = isSearching();
    abandonRunningSearch();
    QString savedInto;
    connect(&w, &GV010000::recordSaved, this, [&savedInto](const QString& path) { savedInto = path; });
    w.exec();
    if (savedInto.isEmpty()) {
        if (listing)
            refreshAfterChange();
        return;
    }
    // A first record saved into a new register opens it; one saved into the open one is listed.
    if (!dbFilePath)
        openWindow(savedInto);
    else if (QFileInfo(savedInto) == QFileInfo(*dbFilePath))
        refreshAfterChange();
}

void GV000000::itemPageCommand() {
    const int row = selectedRow();
    if (row < 0 || !dbMNG || !storeReadable())
        return;
    RecordCommands::openItemPage(this, *dbMNG, row);
}

void GV000000::summaryCommand() {
    if (!storeReadable() || !hasShownRows(QStringLiteral("集計")))
        return;
    if (quickFilter_->isActive()) {
        // The figures of the rows the filter shows.
        std::vector<DBRecord> shown;
        shown.reserve(model_->order().size());
        for (const quint32 r : model_->order())
            shown.push_back(shown_.rows()[r]);
        GV000300 w(shown_.columns(), shown, this);
        w.addOverviewLine(QStringLiteral("progressLine"), progress_->countsText());
        w.exec();
        return;
    }
    GV000300 w(shown_.columns(), shown_.rows(), this);
    w.addOverviewLine(QStringLiteral("progressLine"), progress_->countsText());
    w.exec();
}

void GV000000::aboutCommand() {
    GV000100 w(this);
    w.exec();
}

void GV000000::updateRowCommands() {
    const bool selected = list_->selectionModel()->hasSelection();
    access_->updateRowCommands(selected);
    actions_->csvSelectionAction->setEnabled(selected);
    actions_->itemPageAction->setEnabled(selected);
}

void GV000000::showListContextMenu(const QPoint& globalPos) {
    // The press that opened the menu has already selected the row under it.
    updateRowCommands();
    QMenu menu(this);
    actions_->fillListMenu(menu, progress_->menu());
    menu.exec(globalPos);
}

bool GV000000::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && (watched == list_ || watched == pictures_->grid())) {
        // Enter opens the selected row, Delete deletes it (after the question).
        const auto* key = static_cast<QKeyEvent*>(event);
        // The Enter key of the number pad carries the keypad modifier, so it is let through. With
        // Ctrl, Shift or Alt held the key is left to the view.
        if (key->modifiers() == Qt::NoModifier || key->modifiers() == Qt::KeypadModifier) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                editCommand();
                // The event ends here, so the view does not also act on the same key.
                return true;
            }
            if (key->key() == Qt::Key_Delete) {
                deleteCommand();
                return true;
            }
        }
    }
    // The release comes after the press has changed the selection, so the row commands are brought
    // up to date from the new state.
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == list_->viewport() || watched == pictures_->grid()->viewport())) {
        updateRowCommands();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape &&
               watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this) {
        // A key for one of this window's controls: the main window is the active one.
        if (!progressBar_->isHidden() && dbMNG)
            dbMNG->ImportCancel2();
    }
    // The key goes on to the focused control in every case.
    return QMainWindow::eventFilter(watched, event);
}

void GV000000::closeEvent(QCloseEvent* event) {
    const Msg::Answer answer =
        showMessage(this, QStringLiteral("Gaveloを終了しますか？"), QStringLiteral("終了確認"),
                    Msg::Buttons::YesNo, Msg::Icon::Question);
    if (answer != Msg::Answer::Yes) {
        // Ignoring the event keeps the window open; nothing has been stopped or saved up to this
        // point.
        event->ignore();
        return;
    }
    // Work still running is stopped first: an import is rolled back, a backup leaves no archive,
    // and a search still reading stops at once, so the program can end without waiting for it.
    exchange_->cancelAndWait();
    abandonRunningSearch();
    // The placement is saved while the window is still shown.
    rememberLayout();
    event->accept();
    // Sent last, when the work has been stopped, the layout is saved and the close is accepted.
    emit closed();
}
