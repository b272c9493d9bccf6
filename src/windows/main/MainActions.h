#pragma once

#include <QList>

class ListPictures;
class QAction;
class QMainWindow;
class QMenu;

// The main window's commands as actions, each with its text, tip, icon, shortcut and object
// name (by which the tests find it), and the menu bar, the tool bar and the list's menu that
// hold them. What a command does is the window's own: it connects the actions to its work.
// The actions are children of the window; the commands that need an open register start off,
// SQL入力 stays off for the whole run.
class MainActions {
public:
    // F5 (検索結果更新) works wherever the focus is in the window, its menu closed.
    explicit MainActions(QMainWindow* window);

    // What other parts of the window put in the menus.
    struct MenuParts {
        // ファイル, after CSV出力: the export with the purchase progress.
        QAction* progressCsv = nullptr;
        // 表示: the list's picture and view commands.
        const ListPictures* pictures = nullptr;
        // ツール: the 状態 menu and the undo of the last delete.
        QMenu* progressMenu = nullptr;
        QAction* undoDelete = nullptr;
    };
    // The menu bar's menus; sets recentMenu and searchMenu (off until a register is open).
    void addMenus(const MenuParts& parts);
    void addToolBar();
    // The list's (and the grid's) context menu: the commands on the selected rows.
    void fillListMenu(QMenu& menu, QMenu* progressMenu) const;
    // The commands that need an open register.
    QList<QAction*> registerCommands() const;

    // ファイル
    QAction* newAction = nullptr;
    QAction* openAction = nullptr;
    QAction* csvAction = nullptr;
    QAction* csvImportAction = nullptr;
    QAction* reportPdfAction = nullptr;
    QAction* printAction = nullptr;
    QAction* backupAction = nullptr;
    QAction* restoreAction = nullptr;
    QAction* exitAction = nullptr;
    QMenu* recentMenu = nullptr;
    // DB検索
    QMenu* searchMenu = nullptr;
    QAction* searchAction = nullptr;
    QAction* sqlAction = nullptr;
    QAction* refreshAction = nullptr;
    // ツール
    QAction* newAuctionAction = nullptr;
    QAction* manualEntryAction = nullptr;
    QAction* summaryAction = nullptr;
    QAction* settingsAction = nullptr;
    // ヘルプ
    QAction* guideAction = nullptr;
    QAction* registerTypeAction = nullptr;
    QAction* removeTypeAction = nullptr;
    QAction* aboutAction = nullptr;
    // The tool bar's buttons.
    QAction* openButton = nullptr;
    QAction* csvButton = nullptr;
    QAction* searchButton = nullptr;
    QAction* sqlButton = nullptr;
    QAction* refreshButton = nullptr;
    QAction* newAuctionButton = nullptr;
    QAction* manualEntryButton = nullptr;
    QAction* summaryButton = nullptr;
    // The commands on the selected rows (the list's menu; 複製 is in ツール too).
    QAction* fitColumnsAction = nullptr;
    QAction* editAction = nullptr;
    QAction* duplicateAction = nullptr;
    QAction* deleteAction = nullptr;
    QAction* csvSelectionAction = nullptr;
    QAction* itemPageAction = nullptr;

private:
    QMainWindow* window_;
};
