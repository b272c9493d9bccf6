#pragma once

#include "store/AmountColumn.h"
#include "store/DBRecord.h"
#include "store/RowOrder.h"

#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

// What an ended search found, as one value handed on whole to whatever shows it or works on it:
// the names of the columns read, the rows, the order the search put them in and the sum of their
// 総計 column.
//
// The rows and their order are shared, never copied: a copy of the value costs a few pointers,
// and every copy keeps the rows alive, whatever becomes of the store that read them (the store
// frees them on its query thread once the last holder lets go, see DbMNG). Nothing changes them
// once the search has ended.
class SearchResult {
public:
    // No result: no columns, no rows.
    SearchResult() = default;
    // The order must hold each row once (positions among rows); a missing order or one of
    // another length is taken as the order the rows were read in. Null rows: none.
    SearchResult(QStringList columns, std::shared_ptr<const std::vector<DBRecord>> rows,
                 std::shared_ptr<const Permutation> order, std::optional<AmountSum> total);

    // Whether a search's rows are held (none of them, possibly); false for the value made empty.
    bool isSet() const { return bool(rows_); }

    const QStringList& columns() const { return columns_; }
    int columnCount() const { return int(columns_.size()); }
    // The rows in the order they were read; empty while none are held.
    const std::vector<DBRecord>& rows() const;
    // The same rows for a holder of its own (work on another thread); null while none are held.
    const std::shared_ptr<const std::vector<DBRecord>>& sharedRows() const { return rows_; }
    size_t rowCount() const { return rows().size(); }
    // The rows in the search's order, one entry for each row.
    const Permutation& order() const;
    // The sum of the 総計 column over every row; none when the result has no such column.
    const std::optional<AmountSum>& total() const { return total_; }

private:
    QStringList columns_;
    std::shared_ptr<const std::vector<DBRecord>> rows_;
    std::shared_ptr<const Permutation> order_;
    std::optional<AmountSum> total_;
};
