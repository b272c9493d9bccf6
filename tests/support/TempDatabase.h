#pragma once

#include "platform/BackgroundWorker.h"
#include "store/DbMNG.h"
#include "store/Gavelord.h"

#include <QStringList>
#include <QTemporaryDir>

#include <initializer_list>
#include <optional>
#include <utility>

// A database file in a temporary folder of its own, with direct access through the library
// for setting up rows and reading back what the program wrote.
class TempDatabase {
public:
    explicit TempDatabase(const QString& fileName = QStringLiteral("register.gvb"));

    QString path() const { return path_; }
    QString folder() const { return dir_.path(); }

    // Runs statements directly on the file (not through the program's store).
    void exec(const QString& sql) const;
    // The record table and its three indexes, as the first save makes them.
    void createTable() const;
    // One row in table order; an empty or missing value is stored as NULL.
    void insertRow(const QStringList& values) const;
    // One row with just these columns (by table index) set, the others NULL.
    void insertColumns(std::initializer_list<std::pair<int, QString>> columns) const;
    // Fast bulk fill: n rows with auction IDs "id0".. and a few varied columns.
    void insertSyntheticRows(int n) const;

    // The whole row of that auction ID in table order (NULL as none), or none if not stored.
    std::optional<QList<std::optional<QString>>> row(const QString& auctionID) const;
    int rowCount() const;
    // The record table with two rows stored without an auction ID, told apart by their titles
    // ("無番1" and "無番2", rowids 1 and 2), and one with the ID "n1" ("番号付き", rowid 3); end
    // times make the search form list them in that order.
    void createRowsWithoutIds() const;
    // Every stored row as "rowid:AUCTIONID:TITLE" in rowid order, NULL as "NULL".
    QStringList storedRows() const;
    // "type name" of every schema entry, sorted.
    QStringList schema() const;
    // "type name: statement" of every schema entry (the statement as the file stores it,
    // "NULL" for the library's own), sorted.
    QStringList schemaStatements() const;

private:
    QTemporaryDir dir_;
    QString path_;
};

// Every row of a database file's record table in auction ID order, each value as its stored
// bytes (NULL as none); empty when the file cannot be read.
using StoredRows = QList<QList<std::optional<QByteArray>>>;
StoredRows storedRows(const QString& dbPath);

// A record with every field filled from the auction ID, for save round trips.
Gavelord sampleRecord(const QString& auctionID);

// Runs a save through the store and waits for its completion.
WorkResult saveAndWait(const QString& path, const std::optional<Gavelord>& record, int insertFlag = 0);
// Starts the store's background query and waits for its completion.
WorkResult queryAndWait(DbMNG& store, QList<int>* progress = nullptr);
