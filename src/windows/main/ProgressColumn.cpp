/*
 * Looks up each listed row's purchase progress by its auction ID and turns it into the text,
 * colour and tooltip of one extra list column. The positions from setColumns and the map from
 * setProgresses must both fit the rows at hand, since progressOf, on which data and count rest,
 * reads through them. orderKey hands out the same lookup as a function that stands on its own,
 * while place only moves a header section and uses none of this state.
 */
#include "windows/main/ProgressColumn.h"

#include "store/DBRecord.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"
#include "summary/Totals.h"

#include <QBrush>
#include <QColor>
#include <QHeaderView>

const QString ProgressColumn::NAME = QStringLiteral("PROGRESS");

namespace {
QString shownDate(const QDate& date) {
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}
} // namespace

// A function rather than a stored date, so that a program left open past midnight asks for the new
// day.
ProgressColumn::ProgressColumn() : today_([] { return QDate::currentDate(); }) {}

void ProgressColumn::setColumns(const QStringList& columnNames) {
    // A column the result lacks gives a negative index, which the methods below test for before
    // they read a row.
    idColumn_ = columnIndex(columnNames, RecordTable::AUCTIONID);
    totalColumn_ = columnIndex(columnNames, RecordTable::TOTALPRICE);
}

ProgressCounts ProgressColumn::count(const std::vector<DBRecord>& rows, const Permutation& shown) const {
    ProgressCounts counts;
    // The day is taken once, so that all rows are judged by the same date even if midnight passes
    // during the loop.
    const QDate day = today();
    for (const quint32 r : shown) {
        // A position past the end of the rows is skipped, not read.
        if (r >= rows.size())
            continue;
        const PurchaseProgress* p = progressOf(rows[r]);
        if (!p)
            continue;
        ++counts.steps[size_t(p->step)];
        if (p->isOverdue(day))
            ++counts.overdue;
        // Without a total column the steps are still counted and the unpaid sum stays as it began.
        if (p->step == ProgressStep::Unpaid && totalColumn_ >= 0)
            addAmount(counts.unpaid, rows[r].utf8View(totalColumn_));
    }
    return counts;
}

qsizetype ProgressCounts::withProgress() const {
    qsizetype all = 0;
    for (const qsizetype n : steps)
        all += n;
    return all;
}

QString ProgressCounts::text() const {
    QStringList parts;
    for (int i = 0; i < kProgressStepCount; ++i) {
        QString part =
            progressStepName(ProgressStep(i)) + QLatin1Char(' ') + QString::number(steps[size_t(i)]);
        if (i == 0 && overdue > 0)
            part += QStringLiteral("（期限超過 %1）").arg(overdue);
        parts << part;
    }
    return parts.join(QStringLiteral("・")) + QStringLiteral("　未払い ") + Totals::yen(unpaid.total);
}

// Asks the names it is given, not idColumn_, so the answer does not depend on an earlier
// setColumns.
bool ProgressColumn::shownFor(const QStringList& columnNames) const {
    return columnIndex(columnNames, RecordTable::AUCTIONID) >= 0;
}

QString ProgressColumn::caption() const {
    return QStringLiteral("状態");
}

// The pointer leads into progresses_ and holds only until the next setProgresses.
const PurchaseProgress* ProgressColumn::progressOf(const DBRecord& row) const {
    if (idColumn_ < 0 || progresses_.isEmpty())
        return nullptr;
    const QString id = row.getItem(idColumn_);
    if (id.isEmpty())
        return nullptr;
    const auto found = progresses_.constFind(id);
    return found == progresses_.constEnd() ? nullptr : &*found;
}

std::function<std::optional<qint64>(const DBRecord&)> ProgressColumn::orderKey() const {
    // Repeats the lookup of progressOf on captured copies, since calling progressOf would read the
    // live members.
    return [progresses = progresses_, id = idColumn_](const DBRecord& row) -> std::optional<qint64> {
        if (id < 0)
            return std::nullopt;
        const QString auctionId = row.getItem(id);
        if (auctionId.isEmpty())
            return std::nullopt;
        const auto found = progresses.constFind(auctionId);
        if (found == progresses.constEnd())
            return std::nullopt;
        return qint64(found->step);
    };
}

QVariant ProgressColumn::data(const DBRecord& row, int role) const {
    const PurchaseProgress* p = progressOf(row);
    if (!p)
        return {};
    const bool overdue = p->isOverdue(today());
    switch (role) {
    case Qt::DisplayRole:
        return overdue ? progressStepName(p->step) + QStringLiteral(" ●期限超過") : progressStepName(p->step);
    case Qt::ForegroundRole:
        return overdue ? QVariant(QBrush(QColor(0xc0, 0x00, 0x00))) : QVariant();
    case Qt::ToolTipRole: {
        QStringList lines;
        // Each of the three lines appears only when its value is there; with none of them the
        // tooltip is an empty variant.
        if (const QDate reached = p->dateOf(p->step); reached.isValid())
            lines << progressStepName(p->step) + QStringLiteral("：") + shownDate(reached);
        if (p->dueDate.isValid())
            lines << QStringLiteral("支払期限：") + shownDate(p->dueDate) +
                         (overdue ? QStringLiteral("（過ぎています）") : QString());
        if (!p->trackingNumber.isEmpty())
            lines << QStringLiteral("追跡番号：") + p->carrier + QLatin1Char(' ') + p->trackingNumber;
        return lines.isEmpty() ? QVariant() : QVariant(lines.join(QLatin1Char('\n')));
    }
    default:
        return {};
    }
}

void ProgressColumn::place(QHeaderView* header, const QStringList& names,
                           const QStringList& rememberedOrder) {
    const int own = int(names.indexOf(NAME));
    if (own < 0 || rememberedOrder.contains(NAME))
        return;
    const int total = columnIndex(names, RecordTable::TOTALPRICE);
    const int from = header->visualIndex(own);
    // moveSection takes the section out before it puts it back, so the target depends on the side
    // it comes from. With the total at 5, a column at 9 goes to 6; one at 2 goes to 5, because the
    // total slides to 4 as it leaves. Without a total the column goes last.
    const int to = total < 0 ? header->count() - 1
                             : header->visualIndex(total) + (from > header->visualIndex(total) ? 1 : 0);
    if (from != to)
        header->moveSection(from, to);
}
