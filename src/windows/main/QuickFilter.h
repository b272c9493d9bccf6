#pragma once

#include "store/AmountColumn.h"
#include "store/RowFilter.h"
#include "store/SearchResult.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class BackgroundWorker;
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

    // The rows of an ended search, which the filter goes over from now on (sharing them with
    // the result: a worker still at them keeps them). The searched texts of a large result are
    // folded at once on a worker, those of a small one the first time a word is typed.
    void setRows(const SearchResult& result);
    // No rows (a search runs, or another file is open); the typed words stay. A match still
    // running is dropped.
    void clearRows();

    // A further choice, its control placed after the box (not owned; outlives the filter).
    void addCondition(QWidget* control, const RowCondition* condition);
    // The further choice changed: the rows are to be filtered again.
    void conditionChanged() { emit changed(); }

    // Whether any word is typed or the further choice narrows the rows.
    bool isActive() const { return !words_.isEmpty() || (condition_ && condition_->narrows()); }
    // The entries of order (positions among the rows) whose row holds every typed word and meets
    // the further choice, on the caller's thread.
    Permutation filtered(const Permutation& order);

    // Matches the typed words against the rows of order; matched() tells when takeMatched()
    // holds them and matchedTotal() their sum of the totals. A small result is matched at once,
    // before this returns; a large one on a worker (the words folded first, when that is not
    // done yet), so that the window's thread only takes the rows in. A newer match, new words
    // or new rows drop a match still running.
    void match(const Permutation& order);
    Permutation takeMatched() { return std::move(matched_); }
    // Whether a match runs on a worker, its rows still to come.
    bool isMatching() const { return !matchWorker_.isNull(); }
    // The sum of the 総計 column over the matched rows (empty without such a column).
    const AmountSum& matchedTotal() const { return matchedTotal_; }

    // From this many rows on, the folding and the matching run on a worker.
    static constexpr size_t kWorkerRows = 20000;

signals:
    // The words changed: the shown rows are to be filtered again.
    void changed();
    // A match ended; its rows wait in takeMatched().
    void matched();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Index;
    void dropWork();
    // Takes out of kept the rows the further choice does not keep.
    void keepMeetingCondition(Permutation& kept) const;

    QLineEdit* edit_;
    QStringList words_;
    SearchResult result_;
    std::unique_ptr<RowFilter> filter_;
    const RowCondition* condition_ = nullptr;
    int totalColumn_ = -1;
    // The large result's folding, shared with the workers that build and use it.
    std::shared_ptr<Index> index_;
    QPointer<BackgroundWorker> matchWorker_;
    quint64 generation_ = 0; // a match's result is taken only while this stays as it started
    Permutation matched_;
    AmountSum matchedTotal_;
};
