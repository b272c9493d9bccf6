#pragma once

#include "store/DBRecord.h"
#include "store/RowOrder.h"
#include "store/SearchResult.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <memory>
#include <vector>

class ListExtraColumn;

// The result list's rows, read on demand from the rows of an ended search, which the model
// shares with their store (never a copy of a row): it holds them for as long as it shows them,
// whatever becomes of the store. Beside them it holds the column captions, and the order in
// which the rows are shown (positions among the rows as read).
//
// The amounts are shown right-aligned in groups of three digits ("12,800"), the bid count
// right-aligned; what is stored stays as it is (the CSV export and the sorts read the rows,
// not this display), and a value that does not read as an amount is shown as stored.
class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A column shown after the columns read, for the results it goes with (not owned; it
    // outlives the model). nullptr: none.
    void setExtraColumn(const ListExtraColumn* column) { extra_ = column; }
    // The extra column's index, -1 while it is not shown.
    int extraColumn() const { return extraShown_ ? columnsRead_ : -1; }
    // The extra column's cells changed.
    void extraColumnChanged();

    // The columns and rows of an ended search, in the search's order; an empty result: none.
    void showResult(const SearchResult& result);
    // No rows; the columns stay (while a search runs).
    void clearRows();
    // No columns, no rows.
    void clear();
    // Shows the same rows in another order (a permutation of them); a selected row stays
    // selected where it moves to.
    void setOrder(Permutation order);

    // Shows only these of the store's rows (positions among them), in this order: the rows a
    // filter kept. The selection is dropped.
    void showRows(Permutation rows);

    // The position among the store's rows of the row shown at shownRow, or -1.
    int storeRow(int shownRow) const;
    // The store's rows in the order shown.
    const Permutation& order() const { return order_; }
    // The rows shown from, nullptr while none are.
    const std::vector<DBRecord>* rows() const { return rows_.get(); }

    const QStringList& columnHeaders() const { return columnHeaders_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // How a column's values are shown.
    enum class Display { Text, Amount, Count };
    static Display displayOf(const QString& columnName);

private:
    // Null while no result is shown.
    std::shared_ptr<const std::vector<DBRecord>> rows_;
    int columnsRead_ = 0; // the cells of each row
    std::vector<Display> displays_;
    QStringList columnHeaders_;
    Permutation order_;
    const ListExtraColumn* extra_ = nullptr;
    bool extraShown_ = false;
};
