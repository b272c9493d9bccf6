/*
 * Creates the main window's commands as QActions and places the same objects in the menu bar, the
 * tool bar and the list's context menu. The constructor makes, names and partly disables them, so
 * addMenus(), addToolBar() and fillListMenu() only arrange what already exists. An action that
 * sits in two menus shares one enabled state, while a tool bar button is a separate action from
 * its menu counterpart and has to be switched along with it; registerCommands() gives the ones
 * that start disabled, both kinds together. Nothing here connects an action to what it does.
 */
#include "windows/main/MainActions.h"

#include "windows/main/ListPictures.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

#include <utility>

namespace {

// The name is the bare file name in the resources: icon("open") loads ":/icons/open.png". It is
// read as Latin-1, so other characters would not survive.
QIcon icon(const char* name) {
    return QIcon(QStringLiteral(":/icons/%1.png").arg(QLatin1String(name)));
}

// The parent owns the action and deletes it, so the pointers kept in the members are valid only as
// long as the window is. Without a picture the icon is null and a menu shows the text alone.
QAction* makeAction(QObject* parent, const QString& text, const QString& tip, const QIcon& picture = {}) {
    auto* action = new QAction(picture, text, parent);
    action->setToolTip(tip);
    return action;
}

} // namespace

// The window is both the parent of the actions made here and the place where addMenus() and
// addToolBar() put theirs, so it must outlive this object's use.
MainActions::MainActions(QMainWindow* window) : window_(window) {
    newAction = makeAction(window, QStringLiteral("新規作成(&N)…"),
                           QStringLiteral("空のDBファイルを作成して開きます"));
    // A shortcut works only while its action is enabled and belongs to some widget. Ctrl+N,
    // Ctrl+O, Ctrl+P and Ctrl+F therefore start to work once addMenus() has put their actions in a
    // menu.
    newAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    openAction =
        makeAction(window, QStringLiteral("開く(&O)…"), QStringLiteral("DBを開きます"), icon("open"));
    openAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    csvAction = makeAction(window, QStringLiteral("CSV出力(&E)…"),
                           QStringLiteral("表示しているリストをCSVに出力します"), icon("csv"));
    csvImportAction = makeAction(window, QStringLiteral("CSV取り込み(&I)…"),
                                 QStringLiteral("CSVファイルの行を開いているDBに取り込みます"));
    backupAction = makeAction(window, QStringLiteral("バックアップ作成(&B)…"),
                              QStringLiteral("開いているDBと画像フォルダーをZIPファイルに保存します"));
    restoreAction = makeAction(window, QStringLiteral("バックアップから復元(&S)…"),
                               QStringLiteral("バックアップのZIPファイルからDBと画像フォルダーを復元します"));
    reportPdfAction = makeAction(window, QStringLiteral("レポート出力(PDF)(&D)…"),
                                 QStringLiteral("表示している行のレポートをPDFファイルに出力します"));
    printAction = makeAction(window, QStringLiteral("印刷(&P)…"),
                             QStringLiteral("表示している行のレポートをプレビューしてから印刷します"));
    printAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    exitAction = makeAction(window, QStringLiteral("終了(&X)"), QStringLiteral("Gaveloを終了します"));
    searchAction = makeAction(window, QStringLiteral("検索フォーム(&S)"),
                              QStringLiteral("DB検索フォームを開きます"), icon("search"));
    searchAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    // SQL入力 keeps its place in the DB検索 menu and on the tool bar, where the menus have always
    // shown it, but it is off for the whole run and nothing is attached to it: a statement typed
    // by the user would change the register past the store, which alone writes it (one
    // transaction a change, the pictures kept in step, the purchase progress with its record).
    sqlAction = makeAction(window, QStringLiteral("SQL入力(&Q)"), QString(), icon("sql"));
    // With an empty tip, QAction falls back to a tool tip derived from its text, so this entry
    // still shows one.
    refreshAction = makeAction(window, QStringLiteral("検索結果更新(&R)"), QString(), icon("refresh"));
    refreshAction->setShortcut(QKeySequence(Qt::Key_F5));
    // F5 works wherever the focus is in the window, the menu closed.
    window->addAction(refreshAction);
    newAuctionAction = makeAction(window, QStringLiteral("オークション情報取得(&G)"),
                                  QStringLiteral("新規にオークション情報を取得します"), icon("net"));
    manualEntryAction = makeAction(
        window, QStringLiteral("手入力で登録(&M)"),
        QStringLiteral("Webサービスを使わずにオークション情報を入力して登録します"), icon("manual"));
    registerTypeAction = makeAction(window, QStringLiteral(".gvb拡張子の関連付け(&L)"),
                                    QStringLiteral("設定をレジストリに書き込みます"));
    removeTypeAction = makeAction(window, QStringLiteral(".gvb拡張子の関連付け解除(&D)"),
                                  QStringLiteral("設定をレジストリから完全削除します"));
    summaryAction =
        makeAction(window, QStringLiteral("集計(&S)"),
                   QStringLiteral("検索結果の支出を月別・年別・出品者別に集計します"), icon("summary"));
    settingsAction = makeAction(window, QStringLiteral("設定(&O)…"),
                                QStringLiteral("アプリケーションIDやWebサービスの接続先を設定します"));
    guideAction =
        makeAction(window, QStringLiteral("使い方(&U)"), QStringLiteral("Gaveloの使い方を開きます"));
    aboutAction = makeAction(window, QStringLiteral("Gaveloについて(&A)"),
                             QStringLiteral("このソフトウェアについて"), icon("about"));

    // The tool bar's buttons: their text is their tooltip.
    openButton = makeAction(window, QStringLiteral("DBを開く"), QStringLiteral("DBを開く"), icon("open"));
    // Disabling csvAction does not disable this button, nor the reverse. Each has its own state
    // and its own triggered signal, which is why registerCommands() lists both.
    csvButton = makeAction(window, QStringLiteral("CSV出力"), QStringLiteral("CSV出力"), icon("csv"));
    searchButton =
        makeAction(window, QStringLiteral("検索フォーム"), QStringLiteral("検索フォーム"), icon("search"));
    // Off for the whole run, as its menu item is (see sqlAction).
    sqlButton = makeAction(window, QStringLiteral("SQL入力"), QStringLiteral("SQL入力"), icon("sql"));
    refreshButton = makeAction(window, QStringLiteral("DB検索結果更新"), QStringLiteral("DB検索結果更新"),
                               icon("refresh"));
    newAuctionButton = makeAction(window, QStringLiteral("オークション情報取得"),
                                  QStringLiteral("オークション情報取得"), icon("net"));
    manualEntryButton =
        makeAction(window, QStringLiteral("手入力で登録"), QStringLiteral("手入力で登録"), icon("manual"));
    summaryButton = makeAction(window, QStringLiteral("集計"), QStringLiteral("集計"), icon("summary"));

    // This action and those below are reached through fillListMenu(); duplicateAction is also put
    // in the tools menu by addMenus().
    fitColumnsAction =
        makeAction(window, QStringLiteral("カラム幅調整(&W)"), QStringLiteral("カラム幅を自動調整します"));
    editAction =
        makeAction(window, QStringLiteral("編集(&E)"), QStringLiteral("選択された行のデータを編集します"));
    duplicateAction = makeAction(
        window, QStringLiteral("複製(&R)"),
        QStringLiteral("選択された行を元に、オークションIDと画像のない新しいレコードを手入力で登録します"));
    deleteAction = makeAction(window, QStringLiteral("削除(&D)"), QStringLiteral("選択された行を削除します"));
    csvSelectionAction = makeAction(window, QStringLiteral("選択した行をCSV出力(&C)…"),
                                    QStringLiteral("選択された行だけをCSVに出力します"));
    itemPageAction = makeAction(window, QStringLiteral("オークションページを開く(&P)"),
                                QStringLiteral("選択された行のオークションのページをブラウザで開きます"));

    // Object names equal the member names, so an action can be looked up with findChild, for
    // example by "csvAction". An action added to the class needs an entry here too, or its object
    // name stays empty. The list copies the pointers, so it must come after all of them are made.
    const QList<std::pair<QAction*, QString>> names = {
        {newAction, "newAction"},
        {openAction, "openAction"},
        {settingsAction, "settingsAction"},
        {guideAction, "guideAction"},
        {csvAction, "csvAction"},
        {csvImportAction, "csvImportAction"},
        {backupAction, "backupAction"},
        {restoreAction, "restoreAction"},
        {reportPdfAction, "reportPdfAction"},
        {printAction, "printAction"},
        {exitAction, "exitAction"},
        {searchAction, "searchAction"},
        {sqlAction, "sqlAction"},
        {refreshAction, "refreshAction"},
        {newAuctionAction, "newAuctionAction"},
        {manualEntryAction, "manualEntryAction"},
        {registerTypeAction, "registerTypeAction"},
        {removeTypeAction, "removeTypeAction"},
        {aboutAction, "aboutAction"},
        {summaryAction, "summaryAction"},
        {summaryButton, "summaryButton"},
        {openButton, "openButton"},
        {csvButton, "csvButton"},
        {searchButton, "searchButton"},
        {sqlButton, "sqlButton"},
        {refreshButton, "refreshButton"},
        {newAuctionButton, "newAuctionButton"},
        {manualEntryButton, "manualEntryButton"},
        {fitColumnsAction, "fitColumnsAction"},
        {editAction, "editAction"},
        {duplicateAction, "duplicateAction"},
        {deleteAction, "deleteAction"},
        {csvSelectionAction, "csvSelectionAction"},
        {itemPageAction, "itemPageAction"},
    };
    for (const auto& [action, name] : names)
        action->setObjectName(name);

    // Runs last because registerCommands() reads the members, which must already point to actions.
    for (QAction* a : registerCommands())
        a->setEnabled(false);
    // These two are kept out of registerCommands(), so enabling that list later does not switch
    // them on.
    for (QAction* a : {sqlAction, sqlButton})
        a->setEnabled(false);
}

// The list is built anew at each call and owns nothing. newAction, openAction and restoreAction
// are not in it and stay enabled from the start, so they can be used before any DB is open. A new
// command that needs an open DB belongs here together with its tool bar button.
QList<QAction*> MainActions::registerCommands() const {
    return {csvAction,     csvImportAction, backupAction, reportPdfAction, printAction,   searchAction,
            refreshAction, csvButton,       searchButton, refreshButton,   summaryAction, summaryButton};
}

// Call it once, since each call appends another set of menus. The caller supplies the progress and
// undo entries, and parts.pictures is dereferenced, so it must not be null.
void MainActions::addMenus(const MenuParts& parts) {
    QMenu* file = window_->menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    file->setObjectName(QStringLiteral("fileMenu"));
    file->addAction(newAction);
    file->addAction(openAction);
    // Created empty and kept in a member, so that its entries can be filled in afterwards.
    recentMenu = file->addMenu(QStringLiteral("最近使ったファイル(&R)"));
    recentMenu->setObjectName(QStringLiteral("recentMenu"));
    file->addSeparator();
    file->addAction(csvAction);
    file->addAction(parts.progressCsv);
    file->addAction(csvImportAction);
    file->addSeparator();
    file->addAction(reportPdfAction);
    file->addAction(printAction);
    file->addSeparator();
    file->addAction(backupAction);
    file->addAction(restoreAction);
    file->addSeparator();
    file->addAction(exitAction);

    searchMenu = window_->menuBar()->addMenu(QStringLiteral("DB検索(&D)"));
    searchMenu->setObjectName(QStringLiteral("searchMenu"));
    searchMenu->addAction(searchAction);
    searchMenu->addAction(sqlAction);
    searchMenu->addAction(refreshAction);
    // The menu's state is separate from that of its actions. Enabling searchAction and
    // refreshAction through registerCommands() does not open this menu; it has to be enabled as
    // well.
    searchMenu->setEnabled(false);

    QMenu* view = window_->menuBar()->addMenu(QStringLiteral("表示(&V)"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // ListPictures adds its own actions here: the thumbnail switch, a separator, then the choice
    // between list and grid.
    parts.pictures->addTo(view);

    QMenu* tools = window_->menuBar()->addMenu(QStringLiteral("ツール(&T)"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    tools->addAction(newAuctionAction);
    tools->addAction(manualEntryAction);
    tools->addAction(duplicateAction);
    // Adding an existing menu does not hand over its ownership, so the caller keeps it alive while
    // this menu shows it.
    tools->addMenu(parts.progressMenu);
    tools->addAction(parts.undoDelete);
    tools->addSeparator();
    tools->addAction(summaryAction);
    tools->addSeparator();
    tools->addAction(settingsAction);

    QMenu* help = window_->menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(guideAction);
    help->addSeparator();
    help->addAction(registerTypeAction);
    help->addAction(removeTypeAction);
    help->addSeparator();
    help->addAction(aboutAction);

    // QMenu hides its actions' tool tips by default; without this the tips given to makeAction()
    // would not appear in the menus. The setting is per menu, so recentMenu and the progress menu
    // are not covered.
    for (QMenu* menu : {file, searchMenu, view, tools, help})
        menu->setToolTipsVisible(true);
}

void MainActions::addToolBar() {
    QToolBar* bar = window_->addToolBar(QStringLiteral("tools"));
    // QMainWindow identifies tool bars by object name when it saves and restores its state, so the
    // name should stay stable.
    bar->setObjectName(QStringLiteral("toolBar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Stops a right click from reaching the main window, whose default popup would offer to hide
    // the tool bar.
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    bar->addAction(openButton);
    bar->addAction(csvButton);
    bar->addSeparator();
    bar->addAction(searchButton);
    bar->addAction(sqlButton);
    bar->addAction(refreshButton);
    bar->addSeparator();
    bar->addAction(newAuctionButton);
    bar->addAction(manualEntryButton);
    bar->addAction(summaryButton);
    // Must follow the last addAction(), since a button added later would keep its natural size.
    // widgetForAction() returns a widget for separators too, and these are skipped so they are not
    // stretched to a button's size. The 16 by 16 icon leaves 7 pixels of width and 6 of height for
    // the frame.
    for (QAction* a : bar->actions())
        if (QWidget* button = bar->widgetForAction(a); button && !a->isSeparator())
            button->setFixedSize(23, 22);
}

// Appends to whatever the menu already holds, so a menu used again must be cleared first or its
// entries double. The actions stay owned by the window and the progress menu by its owner, so the
// filled menu can be a short-lived one: destroying it deletes neither.
void MainActions::fillListMenu(QMenu& menu, QMenu* progressMenu) const {
    menu.setToolTipsVisible(true);
    menu.addAction(fitColumnsAction);
    menu.addSeparator();
    menu.addAction(editAction);
    menu.addAction(duplicateAction);
    menu.addAction(itemPageAction);
    menu.addAction(csvSelectionAction);
    menu.addMenu(progressMenu);
    menu.addSeparator();
    menu.addAction(deleteAction);
}
