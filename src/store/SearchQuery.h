#pragma once

#include "store/Command.h"

#include <QDate>
#include <QString>

// Builds a search over the record table from the criteria the search form gathers: every column
// of every row that meets all the criteria given, with its rowid, in the order latest end time
// first. Each outside value becomes a bound "?"; only column names (RecordTable's) are written
// into the statement. The criteria go into the statement in the order they are given.
class SearchQuery {
public:
    // The auction ID or the seller's ID, matched whole.
    void auctionIdIs(const QString& auctionID);
    void sellerIs(const QString& sellerID);
    // The text anywhere in the title or the location, by the library's LIKE rules ("%" and "_"
    // stay wildcards; ASCII letters match in either case).
    void titleContains(const QString& text);
    void locationContains(const QString& text);
    // End times on these days, both included, read as times in any form they were stored in.
    void endedBetween(const QDate& firstDay, const QDate& lastDay);

    Command command() const;

private:
    void addEquals(const QString& column, const QString& value);
    void addContains(const QString& column, const QString& text);

    QStringList conditions_;
    QStringList values_;
};
