#pragma once

#include "store/RowOrder.h"

#include <QAbstractTableModel>
#include <QStringList>

#include <vector>

class DbMNG;

// The result list's rows, read on demand from the store of an ended search: the model holds
// the column captions, and the order in which the rows are shown (positions among the rows as
// read), never a copy of a row.
//
// The amounts are shown right-aligned in groups of three digits ("12,800"), the bid count
// right-aligned; what is stored stays as it is (the CSV export and the sorts read the rows,
// not this display), and a value that does not read as an amount is shown as stored.
class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Columns and rows of the store's ended search, in the store's order. The store must
    // outlive this use, or be detached with clearRows()/clear() before it is destroyed.
    void showResult(const DbMNG* store);
    // No rows and no store; the columns stay (while a search runs).
    void clearRows();
    // No columns, no rows, no store.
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

    const QStringList& columnHeaders() const { return columnHeaders_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // How a column's values are shown.
    enum class Display { Text, Amount, Count };
    static Display displayOf(const QString& columnName);

private:
    const DbMNG* store_ = nullptr;
    std::vector<Display> displays_;
    QStringList columnHeaders_;
    Permutation order_;
};
