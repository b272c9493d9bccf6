/*
 * Holds the names of the record table and its columns and builds the SQL texts that work on it.
 * Values that come from a caller are left as "?" and not joined into the text; the caller binds
 * them, or gets them beside the text in a Command. Column lists come from the array in
 * RecordColumns, which keeps selects, inserts and updates in one order. Only creating the table
 * and looking it up touch a database here.
 */
#include "store/RecordTable.h"

#include "store/RecordColumns.h"
#include "store/SqliteHandle.h"

const QString RecordTable::TABLE = QStringLiteral("GAVELO");
const QString RecordTable::AUCTIONID = QStringLiteral("AUCTIONID");
const QString RecordTable::TITLE = QStringLiteral("TITLE");
const QString RecordTable::ID = QStringLiteral("ID");
const QString RecordTable::PRICE = QStringLiteral("PRICE");
const QString RecordTable::TAX = QStringLiteral("TAX");
const QString RecordTable::SEND = QStringLiteral("SEND");
const QString RecordTable::TOTALPRICE = QStringLiteral("TOTALPRICE");
const QString RecordTable::INITPRICE = QStringLiteral("INITPRICE");
const QString RecordTable::BIDORBUY = QStringLiteral("BIDORBUY");
const QString RecordTable::BIDS = QStringLiteral("BIDS");
const QString RecordTable::STARTTIME = QStringLiteral("STARTTIME");
const QString RecordTable::ENDTIME = QStringLiteral("ENDTIME");
const QString RecordTable::POSTNUM = QStringLiteral("POSTNUM");
const QString RecordTable::ADDRES = QStringLiteral("ADDRES");
const QString RecordTable::NAME = QStringLiteral("NAME");
const QString RecordTable::TEL = QStringLiteral("TEL");
const QString RecordTable::OTHER = QStringLiteral("OTHER");
const QString RecordTable::LOCATION = QStringLiteral("LOCATION");
const QString RecordTable::DESCRIPTION = QStringLiteral("DESCRIPTION");
const QString RecordTable::IMAGE1 = QStringLiteral("IMAGE1");
const QString RecordTable::IMAGE2 = QStringLiteral("IMAGE2");
const QString RecordTable::IMAGE3 = QStringLiteral("IMAGE3");
const QString RecordTable::ROWID = QStringLiteral("rowid");

namespace {

// The table and its indexes exactly as every register has them (the file keeps these texts).
const char* const kCreateTable =
    "create table GAVELO(AUCTIONID TEXT PRIMARY KEY,TITLE TEXT,ID TEXT,PRICE TEXT,TAX TEXT,SEND TEXT,"
    "TOTALPRICE TEXT,INITPRICE TEXT,BIDORBUY TEXT,BIDS TEXT,STARTTIME TEXT,ENDTIME TEXT,POSTNUM TEXT,"
    "ADDRES TEXT,NAME TEXT,TEL TEXT,OTHER TEXT,LOCATION TEXT,DESCRIPTION TEXT,IMAGE1 TEXT,IMAGE2 TEXT,"
    "IMAGE3 TEXT)";
const char* const kCreateIndexes[] = {
    "create index AUCTIONID_idx on GAVELO(AUCTIONID)",
    "create index TITLE_idx on GAVELO(TITLE)",
    "create index ID_idx on GAVELO(ID)",
};

// Starts at FROM, so the same text can follow a column list or a bare DELETE.
QString where(const QString& condition) {
    return QStringLiteral(" FROM ") + RecordTable::TABLE + QStringLiteral(" WHERE ") + condition;
}

QString byAuctionId() {
    return RecordTable::AUCTIONID + QStringLiteral(" = ?");
}

// Names the columns instead of using "*", so the cells arrive in the order RecordColumns::recordOf
// expects, whatever order the file declares them in.
QString wholeRowsWhere(const QString& condition) {
    return QStringLiteral("SELECT ") + RecordTable::columnNames().join(QLatin1Char(',')) + where(condition);
}

} // namespace

// Collected once, on the first call, from the column array; there is no second list to keep in
// step.
const QStringList& RecordTable::columnNames() {
    static const QStringList names = [] {
        QStringList list;
        for (const RecordColumn& column : RecordColumns::all())
            list << column.name;
        return list;
    }();
    return names;
}

void RecordTable::create(const SqliteConnection& db) {
    // The indexes name the table, so it has to be made before them.
    db.exec(kCreateTable);
    for (const char* sql : kCreateIndexes)
        db.exec(sql);
}

std::optional<bool> RecordTable::hasTable(const SqliteConnection& db, const QString& name) {
    // The schema keeps a table's name as it was typed at creation, while SQLite itself ignores
    // case in names; NOCASE makes the lookup agree, so a table declared as "gavelo" is found.
    SqliteStatement table(
        db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"));
    if (!table.prepared())
        return std::nullopt;
    table.bindText(1, name, false);
    const int rc = sqlite3_step(table.get());
    // A row means present and the end without a row means absent. Any other code, such as
    // SQLITE_BUSY, says nothing about the table, so the answer is none and not false.
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return std::nullopt;
    return rc == SQLITE_ROW;
}

std::optional<bool> RecordTable::isIn(const SqliteConnection& db) {
    return hasTable(db, TABLE);
}

// Gives no rows. What it shows is whether it can be prepared, which fails when the table or its
// auction ID column is missing.
QString RecordTable::probeStatement() {
    return QStringLiteral("SELECT ") + AUCTIONID + QStringLiteral(" FROM ") + TABLE +
           QStringLiteral(" LIMIT 0");
}

// The row ID alone would match any row. With the second test, a row that has an auction ID is left
// alone even if its row ID is the one given.
QString RecordTable::rowWithoutAuctionIdCondition() {
    // An empty text, as another program may write it, is no auction ID either: it lists the same.
    return ROWID + QStringLiteral(" = ? AND IFNULL(") + AUCTIONID + QStringLiteral(", '') = ''");
}

// Takes the 22 values in table order. With replace, a row with the same auction ID gives way to
// the new one; without it, such a row makes the insert fail on the primary key.
QString RecordTable::insertStatement(bool replace) {
    QStringList marks;
    for (int i = 0; i < COLUMN_COUNT; ++i)
        marks << QStringLiteral("?");
    return (replace ? QStringLiteral("REPLACE INTO ") : QStringLiteral("INSERT INTO ")) + TABLE +
           QLatin1Char('(') + columnNames().join(QLatin1Char(',')) + QStringLiteral(") VALUES(") +
           marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

// Has 23 parameters: 1 to 22 are the new values in table order, and 23 is the auction ID the row
// has now. As the ID is among the values set, this statement can also change it.
QString RecordTable::updateByAuctionIdStatement() {
    QStringList sets;
    for (const QString& column : columnNames())
        sets << column + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE ") + TABLE + QStringLiteral(" SET ") + sets.join(QLatin1Char(',')) +
           QStringLiteral(" WHERE ") + byAuctionId();
}

QString RecordTable::deleteByAuctionIdStatement() {
    return QStringLiteral("DELETE") + where(byAuctionId());
}

// Takes one parameter, the row ID.
QString RecordTable::deleteRowWithoutAuctionIdStatement() {
    return QStringLiteral("DELETE") + where(rowWithoutAuctionIdCondition());
}

QString RecordTable::auctionIdLookupStatement() {
    return QStringLiteral("SELECT 1") + where(byAuctionId());
}

QString RecordTable::anyRowStatement() {
    return QStringLiteral("SELECT 1 FROM ") + TABLE + QStringLiteral(" LIMIT 1");
}

// An aggregate answers with one row even on an empty table, where its value is NULL; the reader
// has to tell that from a number.
QString RecordTable::largestRowIdStatement() {
    return QStringLiteral("SELECT max(rowid) FROM ") + TABLE;
}

// Both values are NULL when the table is empty.
QString RecordTable::rowIdSpanStatement() {
    return QStringLiteral("SELECT min(rowid), max(rowid) FROM ") + TABLE;
}

// SQLite keeps no SQL text for the index it makes itself for a primary key. The test for NULL
// leaves that one out, so what remains are indexes that can be made again from their text.
QString RecordTable::ownIndexesStatement() {
    return QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = '") +
           TABLE + QStringLiteral("' AND sql IS NOT NULL ORDER BY rowid");
}

Command RecordTable::recordByAuctionId(const QString& auctionID) {
    return {wholeRowsWhere(byAuctionId()), {auctionID}};
}

// The row ID is given as text. SQLite converts it to a number for the comparison, because rowid
// has integer affinity.
Command RecordTable::recordWithoutAuctionId(std::int64_t rowId) {
    return {wholeRowsWhere(rowWithoutAuctionIdCondition()), {QString::number(rowId)}};
}

// The condition has three marks, one per picture column, so the same file name is given three
// times. NOCASE ignores case for ASCII letters only: "A.JPG" finds "a.jpg". The limit is attached
// to the last condition because where() puts its argument at the end of the statement, and one row
// is enough to show that the picture is in use.
Command RecordTable::rowNamingPicture(const QString& fileName) {
    const QString sameName = QStringLiteral(" = ? COLLATE NOCASE");
    return {QStringLiteral("SELECT ") + AUCTIONID +
                where(IMAGE1 + sameName + QStringLiteral(" OR ") + IMAGE2 + sameName +
                      QStringLiteral(" OR ") + IMAGE3 + sameName + QStringLiteral(" LIMIT 1")),
            {fileName, fileName, fileName}};
}
