#pragma once

#include <QAbstractTableModel>
#include <QStringList>

class DbMNG;

// The result list's rows, read on demand from the store of an ended search: the model holds
// the column captions and the row count only, never a copy of a row.
class ResultListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Columns and rows of the store's ended search. The store must outlive this use, or be
    // detached with clearRows()/clear() before it is destroyed.
    void showResult(const DbMNG* store);
    // No rows and no store; the columns stay (while a search runs).
    void clearRows();
    // No columns, no rows, no store.
    void clear();

    const QStringList& columnHeaders() const { return columnHeaders_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    const DbMNG* store_ = nullptr;
    QStringList columnHeaders_;
    int rows_ = 0;
};
