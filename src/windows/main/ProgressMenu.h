#pragma once

#include "store/ProgressTable.h"
#include "windows/main/ProgressColumn.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QLabel;
class QMenu;
class QStatusBar;
class ProgressFilter;
class QuickFilter;
class QWidget;
class ResultListModel;

// The main window's 状態(&J) menu and what stands behind it: the progress of the open register
// for the list's 状態 column, read again after each search, and each step set on the selected
// rows at once, stored at once in one transaction.
class ProgressMenu : public QObject {
    Q_OBJECT
public:
    ProgressMenu(QWidget* window, ResultListModel* model);

    // The submenu, for the menu bar and the list's context menu.
    QMenu* menu() const { return menu_; }
    // Its entry in a menu, which is on only with rows selected in a register that may be written.
    QAction* menuAction() const;
    // The choice by progress beside the filter box.
    ProgressFilter* filter() const { return filter_; }
    // Puts the choice beside the filter box, which filters the rows again when it changes or
    // when a progress it chooses by was stored.
    void attachTo(QuickFilter* quickFilter);
    // 「進捗を含めてCSV出力」, on whenever the plain export is; the window runs the export.
    QAction* csvAction() const { return csvAction_; }
    void followEnabled(QAction* plainExport);
    // Puts the counts of the rows shown per step into the status bar, kept up to date.
    void addCountsTo(QStatusBar* bar);
    // "進捗：" and the counts of the rows shown; empty for a register without progress.
    QString countsText() const;
    ProgressColumn& column() { return column_; }
    const ProgressColumn& column() const { return column_; }

    // The auction IDs of the selected rows (empty for a row without one).
    void setSelectedIds(std::function<QStringList()> selectedIds) { selectedIds_ = std::move(selectedIds); }
    // The register now open (none: no register); its progress is read at the next reload.
    void setRegister(const std::optional<QString>& dbPath, bool readOnly);
    // Reads the register's progress again for a result of these columns; the column shows it.
    void reload(const QStringList& columnNames);

    // Reads the progress again after another window stored some (the record window's group).
    void refresh();

    // Sets the step on the selected rows; false (after telling the user) when nothing was stored.
    bool moveSelected(ProgressStep step);
    // Takes the progress off the selected rows.
    bool clearSelected();

signals:
    // A progress was stored: the column shows it, the counts are to be shown again.
    void changed();

private:
    // The selected rows' auction IDs, or none (after telling the user) when no selected row has one.
    std::optional<QStringList> targets();
    bool finish(const WorkResult& result);
    void showCounts();

    QWidget* window_;
    ResultListModel* model_;
    QMenu* menu_;
    ProgressColumn column_;
    ProgressFilter* filter_;
    QLabel* counts_ = nullptr;
    QAction* csvAction_;
    std::function<QStringList()> selectedIds_;
    std::optional<QString> dbPath_;
    bool readOnly_ = false;
};
