#pragma once

#include "platform/BackgroundWorker.h"
#include "store/PurchaseProgress.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

class SqliteConnection;

// The purchase progress of the records, in a table of its own beside the record table, one row
// per auction ID. The record table is never touched: the table comes into a register the first
// time a progress is set there, in the transaction that sets it, and with it the file's schema
// version. A register without it has no progress anywhere, and reading it writes nothing.
//
// Every change is one transaction: all of it is stored, or (failed or cut off) none of it.
class ProgressTable {
public:
    static const QString TABLE;
    // The file's schema version (PRAGMA user_version) once the table is in it.
    static constexpr int SCHEMA_VERSION = 1;

    using Progresses = QHash<QString, PurchaseProgress>;
    // A change of one auction ID's progress; none removes it.
    using Change = std::pair<QString, std::optional<PurchaseProgress>>;

    // readOnly: the register is read without writing anything beside it (see
    // SqliteConnection::Access).
    explicit ProgressTable(const QString& dbPath, bool readOnly = false);

    // Called before each step of a change (its statements and its commit), with the step's name.
    void setStepHook(std::function<void(const char* step)> hook) { stepHook_ = std::move(hook); }

    // Every stored progress by auction ID; empty when the register has no progress table.
    WorkResult readAll(Progresses& out) const;
    // The progress of one auction ID; none when it has none.
    WorkResult read(const QString& auctionID, std::optional<PurchaseProgress>& out) const;
    // Moves each of these records to the step (PurchaseProgress::moveTo, from a fresh progress
    // for a record that has none yet). Empty auction IDs are passed over.
    WorkResult moveTo(const QStringList& auctionIDs, ProgressStep step, const QDate& today);
    // Stores these progresses whole, or removes them.
    WorkResult store(const QList<Change>& changes);

    // For a writer whose transaction is open on the connection (the CSV import): makes the
    // table and sets the schema version where the file lacks them, then writes one change.
    static bool ensureIn(const SqliteConnection& db);
    static bool write(const SqliteConnection& db, const Change& change);
    // For a change to the record table, in its transaction; nothing where the file has no
    // progress: the progress of deleted records goes with them, and a record's progress follows
    // it to its new auction ID (a progress left under that ID before is dropped).
    static bool removeIn(const SqliteConnection& db, const QStringList& auctionIDs);
    static bool renameIn(const SqliteConnection& db, const QString& from, const QString& to);
    // Whether the file's schema holds the table; none when the schema cannot be read.
    static std::optional<bool> isIn(const SqliteConnection& db);

private:
    // The rows the statement reads (by that auction ID when given); none without the table.
    WorkResult readStored(const QString& statement, const QString* auctionID, Progresses& out) const;
    template <typename Fill> WorkResult change(const QStringList& auctionIDs, Fill fill);
    void step(const char* name) const;

    QString dbPath_;
    bool readOnly_;
    std::function<void(const char*)> stepHook_;
};
