#pragma once

#include "store/Command.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class SqliteConnection;

// The record table of a register: its name, its 22 columns and their order, its schema, and
// every statement over it. Only these names are ever written into a statement; the values are
// bound to its "?" placeholders.
struct RecordTable {
    static const QString TABLE;
    static const QString AUCTIONID;
    static const QString TITLE;
    static const QString ID;
    static const QString PRICE;
    static const QString TAX;
    static const QString SEND;
    static const QString TOTALPRICE;
    static const QString INITPRICE;
    static const QString BIDORBUY;
    static const QString BIDS;
    static const QString STARTTIME;
    static const QString ENDTIME;
    static const QString POSTNUM;
    static const QString ADDRES;
    static const QString NAME;
    static const QString TEL;
    static const QString OTHER;
    static const QString LOCATION;
    static const QString DESCRIPTION;
    static const QString IMAGE1;
    static const QString IMAGE2;
    static const QString IMAGE3;
    // The table's rowid. A query whose first result column is the rowid keeps it with each row
    // (DBRecord::rowId) and not among the row's columns.
    static const QString ROWID;

    static constexpr int COLUMN_COUNT = 22;

    // The 22 column names in table order.
    static const QStringList& columnNames();

    // Makes the table and its indexes where the file lacks them. Each statement commits by
    // itself outside a transaction; they fail as a rule because the file has them already.
    static void create(const SqliteConnection& db);
    // Whether the file's schema holds the table (by any case of its name); none when the schema
    // cannot be read (the connection's errorText() tells why).
    static std::optional<bool> isIn(const SqliteConnection& db);
    // The same for any table of the file (the progress table's check too).
    static std::optional<bool> hasTable(const SqliteConnection& db, const QString& name);
    // The statement that fails to prepare unless the table is there with its auction ID column.
    static QString probeStatement();

    // The condition that finds the row of a rowid (its one "?") while that row is still stored
    // without an auction ID (NULL or an empty text): a rowid left free by a deleted row may have
    // gone to another row.
    static QString rowWithoutAuctionIdCondition();

    // Writes one whole row, its 22 values bound in table order: an insert, or with replace a
    // statement that replaces a row of the same auction ID.
    static QString insertStatement(bool replace);
    // Gives the row of one auction ID (the 23rd "?") the 22 values bound in table order.
    static QString updateByAuctionIdStatement();
    // Deletes the rows of one auction ID.
    static QString deleteByAuctionIdStatement();
    // Deletes the row of one rowid while it is stored without an auction ID.
    static QString deleteRowWithoutAuctionIdStatement();
    // One column "1" when a row of the auction ID is stored.
    static QString auctionIdLookupStatement();
    // One column "1" when the table holds any row.
    static QString anyRowStatement();
    // The largest rowid, NULL without rows.
    static QString largestRowIdStatement();
    // The least and the largest rowid, both NULL without rows.
    static QString rowIdSpanStatement();
    // The name and the stored statement of each index of the table that has one (not the
    // primary key's own), in the order they were made.
    static QString ownIndexesStatement();

    // The whole row, in table order, of this auction ID.
    static Command recordByAuctionId(const QString& auctionID);
    // The whole row, in table order, of this rowid while it is stored without an auction ID.
    static Command recordWithoutAuctionId(std::int64_t rowId);
    // The auction ID of a row that names this picture in one of its three picture columns,
    // compared without case (on Windows "A.jpg" and "a.jpg" are one file); no row when none does.
    static Command rowNamingPicture(const QString& fileName);
};
