#pragma once

#include "store/Command.h"

#include <QDate>
#include <QString>

// Builds the query of the search form over the record table: every column of every row that
// meets all added conditions, with its rowid, and the order latest end time first. Each outside
// value becomes a bound "?";
// only column names (our own constants) are written into the statement.
class SearchQuery {
public:
    void addEquals(const QString& column, const QString& value);
    // The text anywhere in the column, by the library's LIKE rules ("%" and "_" stay wildcards).
    void addContains(const QString& column, const QString& text);
    // The column between the two texts, both included, in text order.
    void addBetween(const QString& column, const QString& lower, const QString& upper);

    Command command() const;

    // Bounds of a whole day for end times stored as "yyyy/MM/dd HH:mm".
    static QString firstMinuteOf(const QDate& day);
    static QString lastMinuteOf(const QDate& day);

private:
    QStringList conditions_;
    QStringList values_;
};
