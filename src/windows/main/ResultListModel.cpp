#include "ResultListModel.h"

#include "ColumnCaptions.h"
#include "DbMNG.h"

void ResultListModel::showResult(const DbMNG* store) {
    beginResetModel();
    store_ = store;
    columnHeaders_.clear();
    order_.clear();
    if (store_) {
        const QStringList& names = store_->getColList();
        for (int i = 0; i < store_->getColNum(); ++i)
            columnHeaders_ << columnCaption(i < names.size() ? names.at(i) : QString());
        order_ = store_->getOrder();
        if (order_.size() != store_->getList().size())
            order_ = identityOrder(qsizetype(store_->getList().size()));
    }
    endResetModel();
}

void ResultListModel::clearRows() {
    beginResetModel();
    store_ = nullptr;
    order_ = {};
    endResetModel();
}

void ResultListModel::clear() {
    beginResetModel();
    store_ = nullptr;
    order_ = {};
    columnHeaders_.clear();
    endResetModel();
}

void ResultListModel::showRows(Permutation rows) {
    if (!store_)
        return;
    beginResetModel();
    order_ = std::move(rows);
    endResetModel();
}

void ResultListModel::setOrder(Permutation order) {
    if (order.size() != order_.size())
        return;
    emit layoutAboutToBeChanged();
    const QModelIndexList before = persistentIndexList();
    std::vector<int> storeRows;
    storeRows.reserve(size_t(before.size()));
    for (const QModelIndex& index : before)
        storeRows.push_back(storeRow(index.row()));
    order_ = std::move(order);
    if (!before.isEmpty()) {
        // Where each store row is shown now; only needed for the few rows the view holds on to.
        std::vector<int> shownAt(order_.size());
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
    return parent.isValid() ? 0 : int(order_.size());
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnHeaders_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !store_ || !index.isValid())
        return {};
    const auto& rows = store_->getList();
    const int row = storeRow(index.row());
    if (row < 0 || size_t(row) >= rows.size() || index.column() >= store_->getColNum())
        return {};
    return rows[size_t(row)].getItem(index.column());
}

QVariant ResultListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnHeaders_.size())
        return {};
    return columnHeaders_.at(section);
}
