#pragma once

#include "store/RowOrder.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class DBRecord;

// The list's quick filter over the rows in memory: a row is kept when every word of the query
// occurs in its title, auction ID, seller ID, the seller's name and address or its notes.
// Texts are compared folded as a Japanese reader expects: full- and half-width forms alike
// (NFKC), letters in either case, katakana as hiragana.
class RowFilter {
public:
    // Folds the searched columns of every row once (on a few threads for a large result). When
    // `cancelled` turns true meanwhile, it stops early and the filter is not to be used.
    RowFilter(const QStringList& columnNames, std::shared_ptr<const std::vector<DBRecord>> rows,
              const std::function<bool()>& cancelled = {});

    // The folded form of a text.
    static QString fold(const QString& text);
    // The folded words of a query, split at blanks of either width.
    static QStringList words(const QString& query);

    // The entries of `order` (positions among the rows) whose row matches every word, in the
    // order given; no words: order as it is. When `cancelled` turns true meanwhile, what it
    // returns is to be dropped.
    Permutation apply(const Permutation& order, const QStringList& words,
                      const std::function<bool()>& cancelled = {}) const;

    qsizetype rowCount() const { return qsizetype(folded_.size()); }

private:
    std::shared_ptr<const std::vector<DBRecord>> rows_;
    // Per row, its searched columns folded and joined by line breaks (no word holds one).
    std::vector<QString> folded_;
};
