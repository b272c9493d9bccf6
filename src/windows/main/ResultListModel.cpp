#include "ResultListModel.h"

#include "ColumnCaptions.h"
#include "DbMNG.h"

void ResultListModel::showResult(const DbMNG* store) {
    beginResetModel();
    store_ = store;
    columnHeaders_.clear();
    rows_ = 0;
    if (store_) {
        const QStringList& names = store_->getColList();
        for (int i = 0; i < store_->getColNum(); ++i)
            columnHeaders_ << columnCaption(i < names.size() ? names.at(i) : QString());
        rows_ = int(store_->getList().size());
    }
    endResetModel();
}

void ResultListModel::clearRows() {
    beginResetModel();
    store_ = nullptr;
    rows_ = 0;
    endResetModel();
}

void ResultListModel::clear() {
    beginResetModel();
    store_ = nullptr;
    rows_ = 0;
    columnHeaders_.clear();
    endResetModel();
}

int ResultListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ResultListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columnHeaders_.size());
}

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !store_ || !index.isValid())
        return {};
    const auto& rows = store_->getList();
    const int row = index.row();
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
