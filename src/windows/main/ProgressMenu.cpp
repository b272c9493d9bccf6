/*
 * Records purchase progress for the selected rows and keeps the list's column, the filter and the
 * status bar counts in step with it. A menu entry goes through targets, which settles the auction
 * IDs, then a ProgressTable write, then finish, which on success reads the progress back and emits
 * changed. setRegister must come before reload, as the path it keeps decides whether anything is
 * read. The selected IDs come from a function set from outside, and without it the entries do
 * nothing.
 */
#include "windows/main/ProgressMenu.h"

#include "platform/Trace.h"
#include "windows/common/UserDialogs.h"
#include "windows/main/ProgressFilter.h"
#include "windows/main/QuickFilter.h"
#include "windows/main/ResultListModel.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QStatusBar>

namespace {
const QString kCaption = QStringLiteral("状態");
} // namespace

// The filter and the model are both given column_, a member of this object, so they see the same
// progress that the menu reads back after a store.
ProgressMenu::ProgressMenu(QWidget* window, ResultListModel* model)
    : QObject(window), window_(window), model_(model), menu_(new QMenu(QStringLiteral("状態(&J)"), window)),
      filter_(new ProgressFilter(column_, window)),
      csvAction_(new QAction(QStringLiteral("進捗を含めてCSV出力(&G)…"), window)) {
    csvAction_->setObjectName(QStringLiteral("csvWithProgressAction"));
    csvAction_->setToolTip(QStringLiteral(
        "CSV出力の22列の後に、進捗の列（状態・日付・支払期限・配送会社・追跡番号・メモ）を加えて出力します"));
    csvAction_->setEnabled(false);
    menu_->setObjectName(QStringLiteral("progressMenu"));
    menu_->setToolTipsVisible(true);
    menu_->menuAction()->setToolTip(QStringLiteral("選んだ行の進捗（入金・発送・受取・評価）を記録します"));
    for (int i = 0; i < kProgressStepCount; ++i) {
        const ProgressStep step = ProgressStep(i);
        // The key digit counts from 1 and the object name from 0: step 0 is reached with 1 and is
        // named progressStep0.
        QAction* action = menu_->addAction(progressStepName(step) + QStringLiteral("(&%1)").arg(i + 1));
        action->setObjectName(QStringLiteral("progressStep%1").arg(i));
        connect(action, &QAction::triggered, this, [this, step] { moveSelected(step); });
    }
    menu_->addSeparator();
    QAction* clear = menu_->addAction(QStringLiteral("進捗を外す(&N)"));
    clear->setObjectName(QStringLiteral("progressClear"));
    connect(clear, &QAction::triggered, this, [this] { clearSelected(); });
    model_->setExtraColumn(&column_);
}

void ProgressMenu::attachTo(QuickFilter* quickFilter) {
    quickFilter->addCondition(filter_, filter_);
    connect(filter_, &QComboBox::currentIndexChanged, quickFilter, &QuickFilter::conditionChanged);
    connect(this, &ProgressMenu::changed, quickFilter, [this, quickFilter] {
        // While the filter lets all rows through, a stored progress cannot change which rows are
        // kept, so no new match is needed.
        if (filter_->narrows())
            quickFilter->conditionChanged();
    });
}

void ProgressMenu::followEnabled(QAction* plainExport) {
    // The signal comes with a change of the plain export; until the first one this action keeps
    // the disabled state set in the constructor.
    connect(plainExport, &QAction::changed, csvAction_,
            [this, plainExport] { csvAction_->setEnabled(plainExport->isEnabled()); });
}

void ProgressMenu::addCountsTo(QStatusBar* bar) {
    counts_ = new QLabel(bar);
    counts_->setObjectName(QStringLiteral("progressCounts"));
    counts_->setToolTip(QStringLiteral("表示している行の進捗ごとの件数と、未入金の総計"));
    counts_->hide();
    bar->addWidget(counts_);
    // Every change of the rows shown resets the model; a stored progress shows again here.
    connect(model_, &QAbstractItemModel::modelReset, this, &ProgressMenu::showCounts);
    connect(this, &ProgressMenu::changed, this, &ProgressMenu::showCounts);
}

QString ProgressMenu::countsText() const {
    // A register that keeps no progress shows nothing of it.
    const std::vector<DBRecord>* rows = model_->rows();
    if (!rows || column_.progresses().isEmpty() || model_->extraColumn() < 0)
        return {};
    return QStringLiteral("進捗：") + column_.count(*rows, model_->order()).text();
}

void ProgressMenu::showCounts() {
    // The label exists only after addCountsTo.
    if (!counts_)
        return;
    const QString text = countsText();
    counts_->setVisible(!text.isEmpty());
    counts_->setText(text);
}

QAction* ProgressMenu::menuAction() const {
    return menu_->menuAction();
}

void ProgressMenu::setRegister(const std::optional<QString>& dbPath, bool readOnly) {
    dbPath_ = dbPath;
    readOnly_ = readOnly;
    // The former register's progress must not show against rows of the new one in the time before
    // reload.
    column_.setProgresses({});
}

// Unlike refresh this emits no changed signal: it belongs to a new result, whose model reset
// already renews the counts.
void ProgressMenu::reload(const QStringList& columnNames) {
    column_.setColumns(columnNames);
    ProgressTable::Progresses progresses;
    if (dbPath_) {
        // A register the progress cannot be read from lists its rows without it.
        if (const WorkResult read = ProgressTable(*dbPath_, readOnly_).readAll(progresses); !read.isDone())
            traceLine(read.message);
    }
    column_.setProgresses(std::move(progresses));
    model_->extraColumnChanged();
}

// Rows without an ID are left out quietly as long as another row has one: "a1", "", "b2" gives
// "a1", "b2". The message comes only when rows are selected and none has an ID. No register, a
// read-only one or no selection ends without a word.
std::optional<QStringList> ProgressMenu::targets() {
    if (!dbPath_ || readOnly_ || !selectedIds_)
        return std::nullopt;
    const QStringList selected = selectedIds_();
    QStringList ids;
    for (const QString& id : selected)
        if (!id.isEmpty())
            ids << id;
    // Nothing selected: nothing to do.
    if (selected.isEmpty())
        return std::nullopt;
    if (ids.isEmpty()) {
        showMessage(window_,
                    QStringLiteral("オークションIDのない行には進捗を記録できません。\n"
                                   "記録を開いてオークションIDを入れてから、もう一度実行してください。"),
                    kCaption, Msg::Buttons::Ok, Msg::Icon::Information);
        return std::nullopt;
    }
    return ids;
}

bool ProgressMenu::finish(const WorkResult& result) {
    // After a failed store nothing is read again, so the column goes on showing what it had.
    if (!result.isDone()) {
        showMessage(window_, result.message, kCaption, Msg::Buttons::Ok, Msg::Icon::Error);
        return false;
    }
    refresh();
    return true;
}

// Leaves the column positions alone, since the rows listed are still those of the last reload.
void ProgressMenu::refresh() {
    if (!dbPath_)
        return;
    ProgressTable::Progresses progresses;
    if (const WorkResult read = ProgressTable(*dbPath_, readOnly_).readAll(progresses); !read.isDone())
        traceLine(read.message);
    column_.setProgresses(std::move(progresses));
    model_->extraColumnChanged();
    emit changed();
}

bool ProgressMenu::moveSelected(ProgressStep step) {
    const std::optional<QStringList> ids = targets();
    if (!ids)
        return false;
    // targets gave IDs, so dbPath_ is set and the register is not read-only; hence the plain
    // dereference and the table opened without that flag. The day comes from the column, so a day
    // set by a test is used here too.
    return finish(ProgressTable(*dbPath_).moveTo(*ids, step, column_.today()));
}

bool ProgressMenu::clearSelected() {
    const std::optional<QStringList> ids = targets();
    if (!ids)
        return false;
    QList<ProgressTable::Change> changes;
    // A change without a value takes the progress off that ID; all IDs go into a single store
    // call.
    for (const QString& id : *ids)
        changes.append({id, std::nullopt});
    return finish(ProgressTable(*dbPath_).store(changes));
}
