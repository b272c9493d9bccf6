/*
 * Sets up and inspects database files directly through SQLite, and turns the store's background
 * save and query into calls that return a result. Each TempDatabase method opens a connection of
 * its own and closes it on return, so no handle is held while the store works on the same file.
 * Rows need the table first, from createTable() or from a save by the store. The reading helpers
 * report a missing table by a value of their own instead of failing the test. The last two
 * functions keep the event loop turning until the store's completion callback has filled in a
 * result.
 */
#include "support/TempDatabase.h"

#include <QtTest>

#include <sqlite3.h>

namespace {
// A connection that lasts for one scope. sqlite3_open creates a missing file, so even a reading
// helper leaves one behind. sqlite3_close refuses to close while a statement is unfinalized, so
// each user finalizes its statement before the scope ends; after a failed prepare the statement is
// null and there is nothing to finalize.
struct Db {
    sqlite3* db = nullptr;
    explicit Db(const QString& path) { sqlite3_open(path.toUtf8().constData(), &db); }
    ~Db() { sqlite3_close(db); }
};
} // namespace

// path_ is built from dir_, which works only because dir_ is declared first in the class and so is
// constructed first.
TempDatabase::TempDatabase(const QString& fileName) : path_(dir_.filePath(fileName)) {}

// Several statements may be given in one string. They run in order and stop at the first failure;
// without a transaction in the SQL, the ones before it stay in effect.
void TempDatabase::exec(const QString& sql) const {
    Db db(path_);
    char* error = nullptr;
    if (sqlite3_exec(db.db, sql.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        // The message belongs to SQLite, so it is copied before being freed. qFail marks the test
        // as failed but does not leave the calling test function.
        QString text = QString::fromUtf8(error);
        sqlite3_free(error);
        QTest::qFail(qPrintable(QStringLiteral("fixture SQL failed: ") + text), __FILE__, __LINE__);
    }
}

void TempDatabase::createTable() const {
    // The column order fixes the indexes used by insertRow(), insertColumns() and row(): AUCTIONID
    // is 0, ENDTIME 11 and IMAGE3 21. There is no "if not exists", so a second call on the same
    // file fails the test.
    exec(QStringLiteral(
        "create table GAVELO(AUCTIONID TEXT PRIMARY KEY,TITLE TEXT,ID TEXT,PRICE TEXT,TAX TEXT,SEND TEXT,"
        "TOTALPRICE TEXT,INITPRICE TEXT,BIDORBUY TEXT,BIDS TEXT,STARTTIME TEXT,ENDTIME TEXT,POSTNUM TEXT,"
        "ADDRES TEXT,NAME TEXT,TEL TEXT,OTHER TEXT,LOCATION TEXT,DESCRIPTION TEXT,IMAGE1 TEXT,IMAGE2 TEXT,"
        "IMAGE3 TEXT);"
        "create index AUCTIONID_idx on GAVELO(AUCTIONID);"
        "create index TITLE_idx on GAVELO(TITLE);"
        "create index ID_idx on GAVELO(ID);"));
}

void TempDatabase::insertColumns(std::initializer_list<std::pair<int, QString>> columns) const {
    // Starts with a null string for every column, which insertRow() stores as NULL. For example
    // {11, "2015/01/03 10:00"} sets just ENDTIME. Of two entries with the same index the later one
    // wins.
    QStringList values(DbMNG::CULUM_MAX_NUM);
    for (const auto& [index, value] : columns)
        values[index] = value;
    insertRow(values);
}

void TempDatabase::insertRow(const QStringList& values) const {
    Db db(path_);
    QStringList marks;
    // An insert without column names needs exactly one value per table column, so the number of
    // marks must match the table or the prepare below fails.
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i)
        marks << QStringLiteral("?");
    const QByteArray sql = ("insert into GAVELO values(" + marks.join(',') + ")").toUtf8();
    sqlite3_stmt* stmt = nullptr;
    QVERIFY2(sqlite3_prepare_v2(db.db, sql.constData(), -1, &stmt, nullptr) == SQLITE_OK,
             sqlite3_errmsg(db.db));
    for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i) {
        // A list shorter than the table is allowed: the columns past its end become NULL, as empty
        // strings do. Parameters count from 1, the list from 0.
        if (i < values.size() && !values[i].isEmpty()) {
            const QByteArray v = values[i].toUtf8();
            // SQLITE_TRANSIENT makes SQLite take its own copy, needed because v is gone before the
            // statement is stepped.
            sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        } else {
            sqlite3_bind_null(stmt, i + 1);
        }
    }
    // The result is kept so that the statement can be finalized before QVERIFY2, which returns on
    // failure. An auction ID that is already stored fails here.
    const int rc = sqlite3_step(stmt);
    sqlite3_finalize(stmt);
    QVERIFY2(rc == SQLITE_DONE, sqlite3_errmsg(db.db));
}

void TempDatabase::insertSyntheticRows(int n) const {
    // A single arg() replaces only the lowest numbered marker, %1; a second one would damage the
    // modulo or printf parts. Row 13, for example, becomes id13 of seller6 at price 130, ending
    // 2015/02/14. The recursion starts from row 0, so n should be at least 1.
    exec(QStringLiteral("with recursive k(i) as (select 0 union all select i+1 from k where i+1<%1) "
                        "insert into GAVELO(AUCTIONID,TITLE,ID,PRICE,ENDTIME,LOCATION) "
                        "select 'id'||i, '商品'||i, 'seller'||(i%7), ''||(i*10), "
                        "printf('2015/%02d/%02d 12:00', 1+(i%12), 1+(i%28)), '東京都' from k;")
             .arg(n));
}

// The outer optional is empty when there is no such row or no table, an inner one when the column
// is NULL. Rows with a NULL auction ID cannot be found this way, as NULL equals nothing in SQL;
// storedRows() shows them.
std::optional<QList<std::optional<QString>>> TempDatabase::row(const QString& auctionID) const {
    Db db(path_);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, "select * from GAVELO where AUCTIONID = ?", -1, &stmt, nullptr) !=
        SQLITE_OK)
        return std::nullopt;
    const QByteArray id = auctionID.toUtf8();
    sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    std::optional<QList<std::optional<QString>>> result;
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        result.emplace();
        for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
            if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                result->append(std::nullopt);
            else
                result->append(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
        }
    }
    sqlite3_finalize(stmt);
    return result;
}

// Gives -1 when the table does not exist, which keeps that apart from an empty table's 0.
int TempDatabase::rowCount() const {
    Db db(path_);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db.db, "select count(*) from GAVELO", -1, &stmt, nullptr) != SQLITE_OK)
        return -1;
    sqlite3_step(stmt);
    const int n = sqlite3_column_int(stmt, 0);
    sqlite3_finalize(stmt);
    return n;
}

void TempDatabase::createRowsWithoutIds() const {
    createTable();
    const QString noId;
    // Fills indexes 2 to 10, so that the value after it lands at 11, ENDTIME. The null ID is
    // stored as NULL, and SQLite lets a TEXT primary key hold NULL more than once.
    const QStringList untilEndTime(9);
    insertRow(QStringList{noId, QStringLiteral("無番1")} + untilEndTime + QStringList{"2015/01/03 10:00"});
    insertRow(QStringList{noId, QStringLiteral("無番2")} + untilEndTime + QStringList{"2015/01/02 10:00"});
    insertRow(QStringList{"n1", QStringLiteral("番号付き")} + untilEndTime + QStringList{"2015/01/01 10:00"});
}

QStringList TempDatabase::storedRows() const {
    Db db(path_);
    sqlite3_stmt* stmt = nullptr;
    QStringList out;
    // Joining anything with NULL gives NULL in SQL, so without coalesce one missing value would
    // blank the whole line.
    if (sqlite3_prepare_v2(
            db.db,
            "select rowid || ':' || coalesce(AUCTIONID, 'NULL') || ':' || coalesce(TITLE, 'NULL') "
            "from GAVELO order by rowid",
            -1, &stmt, nullptr) != SQLITE_OK)
        return {QStringLiteral("<no table>")};
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return out;
}

QStringList TempDatabase::schema() const {
    Db db(path_);
    sqlite3_stmt* stmt = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db.db, "select type, name from sqlite_master", -1, &stmt, nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ' ' +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
    sqlite3_finalize(stmt);
    // Sorting makes the result independent of the order in which the entries were created.
    out.sort();
    return out;
}

QStringList TempDatabase::schemaStatements() const {
    Db db(path_);
    sqlite3_stmt* stmt = nullptr;
    QStringList out;
    // The index SQLite makes for the primary key has no statement; ifnull keeps its line readable.
    if (sqlite3_prepare_v2(db.db, "select type, name, ifnull(sql, 'NULL') from sqlite_master", -1, &stmt,
                           nullptr) != SQLITE_OK)
        return out;
    while (sqlite3_step(stmt) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) + ' ' +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1))) +
                   QStringLiteral(": ") +
                   QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 2)));
    sqlite3_finalize(stmt);
    out.sort();
    return out;
}

Gavelord sampleRecord(const QString& auctionID) {
    Gavelord g;
    g.setAuctionID(auctionID);
    // Quotes, a semicolon, a percent sign and, further down, markup and a line break show whether
    // text survives a save unchanged.
    g.setTitle(QStringLiteral("ヴィンテージ 腕時計 \"限定\"; 100%"));
    g.setId(QStringLiteral("seller_01"));
    g.setLocation(QStringLiteral("東京都"));
    g.setImageList(ImageList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")});
    g.setInitprice(QStringLiteral("1000"));
    g.setPrice(QStringLiteral("1200"));
    g.setBids(QStringLiteral("5"));
    g.setStarttime(QStringLiteral("2015/01/02 10:00"));
    g.setEndtime(QStringLiteral("2015/01/09 22:30"));
    g.setBidorbuy(QStringLiteral("5000"));
    g.setDescription(QStringLiteral("<p>説明 'quoted'</p>"));
    g.setOrg_postNum(QStringLiteral("100-0001"));
    g.setOrg_addres(QStringLiteral("千代田区1-1"));
    g.setOrg_name(QStringLiteral("山田 太郎"));
    g.setOrg_tel(QStringLiteral("03-0000-0000"));
    g.setOrg_other(QStringLiteral("一行目\n二行目"));
    g.setOrg_tax(QStringLiteral("216"));
    g.setOrg_send(QStringLiteral("500"));
    // Agrees with the other amounts: price 1200 + tax 216 + postage 500 = 1916.
    g.setOrg_totalPrice(QStringLiteral("1916"));
    return g;
}

StoredRows storedRows(const QString& dbPath) {
    StoredRows rows;
    sqlite3* db = nullptr;
    // Read-only, so looking at a file neither creates nor changes it. SQLite usually hands out a
    // handle even when opening fails, hence the close on that path.
    if (sqlite3_open_v2(dbPath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "select * from GAVELO order by AUCTIONID", -1, &stmt, nullptr) == SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QList<std::optional<QByteArray>> row;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                if (sqlite3_column_type(stmt, i) == SQLITE_NULL)
                    row.append(std::nullopt);
                else
                    row.append(QByteArray(reinterpret_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
            }
            rows.append(row);
        }
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

WorkResult saveAndWait(const QString& path, const std::optional<Gavelord>& record, int insertFlag) {
    DbMNG store;
    store.setDbFilePath(path);
    if (record)
        store.setGavelord(*record);
    store.setInsertFlag(insertFlag);
    std::optional<WorkResult> result;
    // Set before Import() starts the work, so the completion cannot be missed. It arrives while
    // qWaitFor turns the event loop.
    store.setImportRunWorkerCompleted([&](const WorkResult& r) { result = r; });
    store.Import();
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 10000))
        return WorkResult::error(QStringLiteral("save did not complete"));
    return *result;
}

// Works on the caller's store, so its file and search settings must be in place before the call.
// Without a progress list the store's progress callback is left as it was.
WorkResult queryAndWait(DbMNG& store, QList<int>* progress) {
    std::optional<WorkResult> result;
    if (progress)
        store.setImportProgressChanged2([progress](int n) { progress->append(n); });
    store.setImportRunWorkerCompleted2([&](const WorkResult& r) { result = r; });
    store.Import2();
    if (!QTest::qWaitFor([&] { return result.has_value(); }, 30000))
        return WorkResult::error(QStringLiteral("query did not complete"));
    return *result;
}
