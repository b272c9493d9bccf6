#pragma once

#include "store/RowOrder.h"

#include <QString>
#include <QStringList>

#include <optional>

// What the store runs as a query: a statement with one "?" per outside value, and those
// values in placeholder order. Outside values are always bound, never written into the text.
//
// With an order, the rows are read in file order and put in that order in memory (ties keep
// file order), which costs far less than the database sorting whole rows; the statement then
// needs no ORDER BY. Without one, the rows stay in the order the statement gives them.
struct Command {
    QString statement;
    QStringList values;
    std::optional<RowOrder> order = std::nullopt;
    // The same statement over the rows whose rowid lies between two further placeholders (both
    // included), bound after the values: the store may then read a large table in rowid ranges
    // on several connections side by side and join the ranges in rowid order. It does so only
    // where the library reads the whole statement in rowid order anyway (no index chosen), so
    // the rows come out exactly as one connection would read them.
    std::optional<QString> rowRangeStatement = std::nullopt;

    bool operator==(const Command&) const = default;
};
