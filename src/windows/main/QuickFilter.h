#pragma once

#include "store/RowFilter.h"

#include <QWidget>

#include <memory>
#include <vector>

class DBRecord;
class QLineEdit;

// A choice beside the filter box that narrows the rows too (the purchase progress).
class RowCondition {
public:
    virtual ~RowCondition() = default;
    // Whether the choice narrows the rows now.
    virtual bool narrows() const = 0;
    virtual bool keeps(const DBRecord& row) const = 0;
};

// The filter box above the result list (絞り込み): narrows the shown rows as the user types,
// over the rows of the ended search in memory, without a new query. Ctrl+L (in the window)
// puts the cursor in it; Esc there empties it.
class QuickFilter : public QWidget {
    Q_OBJECT
public:
    explicit QuickFilter(QWidget* window);
    ~QuickFilter() override;

    QLineEdit* edit() const { return edit_; }

    // The rows of an ended search, which the filter goes over from now on; their searched texts
    // are folded the first time a word is typed.
    void setRows(const QStringList& columnNames, std::shared_ptr<const std::vector<DBRecord>> rows);
    // No rows (a search runs, or another file is open); the typed words stay.
    void clearRows();

    // A further choice, its control placed after the box (not owned; outlives the filter).
    void addCondition(QWidget* control, const RowCondition* condition);
    // The further choice changed: the rows are to be filtered again.
    void conditionChanged() { emit changed(); }

    // Whether any word is typed or the further choice narrows the rows.
    bool isActive() const { return !words_.isEmpty() || (condition_ && condition_->narrows()); }
    // The entries of order (positions among the rows) whose row holds every typed word and meets
    // the further choice.
    Permutation filtered(const Permutation& order);

signals:
    // The words changed: the shown rows are to be filtered again.
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* edit_;
    QStringList words_;
    QStringList columnNames_;
    std::shared_ptr<const std::vector<DBRecord>> rows_;
    std::unique_ptr<RowFilter> filter_;
    const RowCondition* condition_ = nullptr;
};
