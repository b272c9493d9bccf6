/*
 * Folds the searched columns of each row into one text up front, so that a pass of apply() is a
 * plain substring search. Queries go through the same fold() in words(), and words not folded that
 * way would miss rows. Both passes split their work with ParallelRows, each part writing only to
 * its own slots or its own list, so no lock is needed.
 */
#include "store/RowFilter.h"

#include "store/DBRecord.h"
#include "store/ParallelRows.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"

#include <QRegularExpression>

QString RowFilter::fold(const QString& text) {
    // NFKC has to come first: it turns half-width katakana into the full-width ones that the loop
    // below knows. Half-width ｱ (U+FF71) becomes ア (U+30A2), then あ (U+3042).
    QString folded = text.normalized(QString::NormalizationForm_KC).toCaseFolded();
    // Katakana ァ..ヶ as their hiragana ぁ..ゖ, which lie 0x60 below.
    for (QChar& c : folded)
        if (c.unicode() >= 0x30A1 && c.unicode() <= 0x30F6)
            c = QChar(char16_t(c.unicode() - 0x60));
    return folded;
}

QStringList RowFilter::words(const QString& query) {
    // NFKC makes the full-width space an ordinary one.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return fold(query).split(blanks, Qt::SkipEmptyParts);
}

namespace {
// Rows a pass goes over between two looks at its cancellation.
constexpr size_t kRowsBetweenLooks = 4096;
} // namespace

RowFilter::RowFilter(const QStringList& columnNames, std::shared_ptr<const std::vector<DBRecord>> rows,
                     const std::function<bool()>& cancelled)
    : rows_(std::move(rows)) {
    // Without rows nothing is folded, and apply() then keeps no row for any word.
    if (!rows_)
        return;
    std::vector<int> columns;
    for (const QString& name : {RecordTable::TITLE, RecordTable::AUCTIONID, RecordTable::ID,
                                RecordTable::NAME, RecordTable::ADDRES, RecordTable::OTHER})
        if (const int c = columnIndex(columnNames, name); c >= 0)
            columns.push_back(c);
    folded_.resize(rows_->size());
    ParallelRows::forEachPart(rows_->size(), [&](size_t first, size_t last, unsigned) {
        QString joined;
        for (size_t r = first; r < last; ++r) {
            // The question may come from several threads at once, so the function must allow that.
            // Rows not reached keep an empty folded text.
            if (cancelled && (r - first) % kRowsBetweenLooks == 0 && cancelled())
                return;
            const DBRecord& row = (*rows_)[r];
            joined.clear();
            for (const int c : columns) {
                joined += QString::fromUtf8(row.utf8View(c));
                // The line break keeps a word from matching across the end of one column and the
                // start of the next.
                joined += u'\n';
            }
            folded_[r] = fold(joined);
        }
    });
}

Permutation RowFilter::apply(const Permutation& order, const QStringList& words,
                             const std::function<bool()>& cancelled) const {
    if (words.isEmpty())
        return order;
    const auto matches = [&](quint32 row) {
        if (row >= folded_.size())
            return false;
        const QString& text = folded_[row];
        for (const QString& word : words)
            if (!text.contains(word))
                return false;
        return true;
    };
    const size_t n = order.size();
    std::vector<Permutation> parts(ParallelRows::threadsFor(n));
    ParallelRows::forEachPart(n, [&](size_t first, size_t last, unsigned part) {
        for (size_t k = first; k < last; ++k) {
            if (cancelled && (k - first) % kRowsBetweenLooks == 0 && cancelled())
                return;
            if (matches(order[k]))
                parts[part].push_back(order[k]);
        }
    });
    // Joined by part number, the lists keep the order given.
    Permutation kept;
    for (const Permutation& part : parts)
        kept.insert(kept.end(), part.begin(), part.end());
    return kept;
}
