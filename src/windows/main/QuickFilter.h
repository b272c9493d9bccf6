#pragma once

#include "store/RowFilter.h"

#include <QWidget>

#include <memory>
#include <vector>

class DBRecord;
class QLineEdit;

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

    // Whether any word is typed.
    bool isActive() const { return !words_.isEmpty(); }
    // The entries of order (positions among the rows) whose row holds every typed word.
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
};
