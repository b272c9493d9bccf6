#pragma once

#include "store/AmountColumn.h"
#include "store/ProgressTable.h"
#include "store/RowOrder.h"
#include "windows/main/ListExtraColumn.h"

#include <QDate>

#include <array>
#include <functional>
#include <vector>

class QHeaderView;

// How many of some rows stand at each step, and what is still to be paid for them.
struct ProgressCounts {
    std::array<qsizetype, kProgressStepCount> steps{};
    qsizetype overdue = 0;
    // The totals (総計) of the rows at 未入金.
    AmountSum unpaid;

    qsizetype withProgress() const;
    // "未入金 2（期限超過 1）・入金済 1・発送済 0・受取済 0・評価済 0　未払い 3,180円".
    QString text() const;
};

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
    // The key the column is sorted by: a row's step, in the order the steps follow each other;
    // none for a row without a progress. It holds the progresses as they are now, so that
    // another thread may use it while the column changes.
    std::function<std::optional<qint64>(const DBRecord&)> orderKey() const;

    // The counts over these of the rows (positions among them).
    ProgressCounts count(const std::vector<DBRecord>& rows, const Permutation& shown) const;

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
    int totalColumn_ = -1;
    std::function<QDate()> today_;
};
