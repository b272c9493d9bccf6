/*
 * Serves a search result to Qt's views as a table, with one indirection: order_ maps a shown row
 * to a position in rows_, and data() reads the cell there only when a view asks. Sorting and
 * filtering therefore replace order_ and leave the shared rows untouched. Changes that may alter
 * the number of rows go through a model reset, while setOrder keeps the count and carries the
 * view's persistent indexes along. An extra column, when shown, sits right after the columns read
 * and takes its cells and caption from extra_.
 */
#include "windows/main/ResultListModel.h"

#include "store/RecordColumns.h"
#include "summary/Totals.h"
#include "windows/main/ColumnCaptions.h"
#include "windows/main/ListExtraColumn.h"

void ResultListModel::showResult(const SearchResult& result) {
    beginResetModel();
    rows_ = result.sharedRows();
    columnsRead_ = 0;
    columnHeaders_.clear();
    displays_.clear();
    order_.clear();
    extraShown_ = false;
    if (rows_) {
        const QStringList& names = result.columns();
        columnsRead_ = result.columnCount();
        for (const QString& name : names) {
            columnHeaders_ << columnCaption(name);
            displays_.push_back(displayOf(name));
        }
        // Decided once per result and from the stored column names, not the captions: an extra
        // column set afterwards first appears with the next showResult.
        extraShown_ = extra_ && extra_->shownFor(names);
        order_ = result.order();
    }
    endResetModel();
}

void ResultListModel::clearRows() {
    beginResetModel();
    rows_.reset();
    // columnsRead_ and extraShown_ stay as they are, so the extra column keeps its index while the
    // list is empty.
    order_ = {};
    endResetModel();
}

void ResultListModel::clear() {
    beginResetModel();
    rows_.reset();
    columnsRead_ = 0;
    order_ = {};
    columnHeaders_.clear();
    displays_.clear();
    extraShown_ = false;
    endResetModel();
}

void ResultListModel::extraColumnChanged() {
    // With no rows the last index would be for row -1, so nothing is emitted.
    if (const int column = extraColumn(); column >= 0 && rowCount() > 0)
        emit dataChanged(index(0, column), index(rowCount() - 1, column));
}

void ResultListModel::showRows(Permutation rows) {
    if (!rows_)
        return;
    // The new order may hold fewer or more rows than the old one, which a layout change could not
    // express.
    beginResetModel();
    order_ = std::move(rows);
    endResetModel();
}

void ResultListModel::setOrder(Permutation order) {
    // An order of another length belongs to other rows than those shown and is ignored.
    if (order.size() != order_.size())
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> storeRows;
    storeRows.reserve(size_t(before.size()));
    // Must run before order_ is replaced, since storeRow still has to answer for the old order.
    for (const QModelIndex& index : before)
        storeRows.push_back(storeRow(index.row()));
    order_ = std::move(order);
    if (!before.isEmpty()) {
        // Where each store row is shown now; only needed for the few rows the view holds on to.
        std::vector<int> shownAt(order_.size());
        // The inverse of order_: for {2, 0, 1} it becomes {1, 2, 0}, so an index that stood on
        // store row 2 moves to shown row 0.
        for (size_t k = 0; k < order_.size(); ++k)
            shownAt[order_[k]] = int(k);
        QModelIndexList after;
        for (qsizetype i = 0; i < before.size(); ++i)
            after << (storeRows[size_t(i)] < 0
                          ? QModelIndex()
                          : index(shownAt[size_t(storeRows[size_t(i)])], before[i].column()));
        changePersistentIndexList(before, after);
    }
    emit layoutChanged();
}

int ResultListModel::storeRow(int shownRow) const {
    if (shownRow < 0 || size_t(shownRow) >= order_.size())
        return -1;
    return int(order_[size_t(shownRow)]);
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
    // A table's cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : int(order_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnHeaders_.size()) + (extraShown_ ? 1 : 0);
}

ResultListModel::Display ResultListModel::displayOf(const QString& columnName) {
    switch (RecordColumns::kindOf(columnName)) {
    case ColumnKind::Amount:
        return Display::Amount;
    case ColumnKind::Count:
        return Display::Count;
    case ColumnKind::Text:
    case ColumnKind::Time:
        break;
    }
    return Display::Text;
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    // Comes before the role check because the extra column answers for all roles itself, and its
    // index lies past the cells a record holds.
    if (rows_ && index.isValid() && index.column() == extraColumn()) {
        const int row = storeRow(index.row());
        return row < 0 || size_t(row) >= rows_->size() ? QVariant()
                                                       : extra_->data((*rows_)[size_t(row)], role);
    }
    if ((role != Qt::DisplayRole && role != Qt::TextAlignmentRole) || !rows_ || !index.isValid())
        return {};
    const int column = index.column();
    const Display display = size_t(column) < displays_.size() ? displays_[size_t(column)] : Display::Text;
    if (role == Qt::TextAlignmentRole)
        return display == Display::Text ? QVariant() : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
    const std::vector<DBRecord>& rows = *rows_;
    const int row = storeRow(index.row());
    if (row < 0 || size_t(row) >= rows.size() || column >= columnsRead_)
        return {};
    const QString stored = rows[size_t(row)].getItem(column);
    if (display != Display::Amount)
        return stored;
    const std::optional<qint64> amount = readAmountText(stored.toUtf8());
    // Text that does not read as an amount is returned unchanged, so nothing stored is hidden from
    // the user.
    return amount ? Totals::groupedDigits(*amount) : stored;
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && section >= 0 && section == extraColumn())
        return role == Qt::DisplayRole ? QVariant(extra_->caption()) : QVariant();
    if (orientation != Qt::Horizontal || section < 0 || section >= columnHeaders_.size())
        return {};
    if (role == Qt::TextAlignmentRole)
        // A caption stands over its values: the numbers' captions on the right.
        return size_t(section) < displays_.size() && displays_[size_t(section)] != Display::Text
                   ? QVariant(int(Qt::AlignRight | Qt::AlignVCenter))
                   : QVariant();
    if (role != Qt::DisplayRole)
        return {};
    return columnHeaders_.at(section);
}
