#pragma once

#include "store/ProgressTable.h"
#include "windows/main/ListExtraColumn.h"

#include <QDate>

#include <functional>

class QHeaderView;

// The list's 状態 column: where each listed purchase stands, by its auction ID; a payment past
// its due date is shown in red. Rows without an auction ID, or without a progress, show nothing.
class ProgressColumn : public ListExtraColumn {
public:
    // The column's name where the list keeps widths and order by name.
    static const QString NAME;

    ProgressColumn();

    // The progresses of the open register, and the result's columns they are looked up by.
    void setProgresses(ProgressTable::Progresses progresses) { progresses_ = std::move(progresses); }
    const ProgressTable::Progresses& progresses() const { return progresses_; }
    void setColumns(const QStringList& columnNames);
    // The progress of a row, nullptr when it has none.
    const PurchaseProgress* progressOf(const DBRecord& row) const;

    // Today as the column sees it (tests set another day).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }
    QDate today() const { return today_(); }

    // After the list arranged its columns (names with NAME among them): the column goes after
    // the total unless the user moved it somewhere.
    static void place(QHeaderView* header, const QStringList& names, const QStringList& rememberedOrder);

    bool shownFor(const QStringList& columnNames) const override;
    QString caption() const override;
    QVariant data(const DBRecord& row, int role) const override;

private:
    ProgressTable::Progresses progresses_;
    int idColumn_ = -1;
    std::function<QDate()> today_;
};
