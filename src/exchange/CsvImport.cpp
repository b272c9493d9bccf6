#include "CsvImport.h"

#include "CodePage932Decoder.h"
#include "CsvReader.h"
#include "DbMNG.h"
#include "SqliteHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <array>

namespace {
constexpr int kColumns = DbMNG::CULUM_MAX_NUM;
// How long a write waits for a save of another connection to end.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRowsPerReport = 500;

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

WorkResult readText(const QString& csvPath, CsvImportPlan& plan, QString& text) {
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        return WorkResult::error(QStringLiteral("ファイルを開けません（%1）。").arg(file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return WorkResult::error(QStringLiteral("ファイルを読めません（%1）。").arg(file.errorString()));

    if (bytes.startsWith(kBom)) {
        plan.encoding = CsvImportPlan::Encoding::Utf8WithBom;
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        text = utf8(QByteArrayView(bytes).sliced(kBom.size()));
        return WorkResult::done();
    }
    if (QByteArrayView(bytes).isValidUtf8()) {
        plan.encoding = CsvImportPlan::Encoding::Utf8;
        text = QString::fromUtf8(bytes);
        return WorkResult::done();
    }
    plan.encoding = CsvImportPlan::Encoding::CodePage932;
    CodePage932Decoder cp932;
    if (!cp932.isValid())
        return WorkResult::error(
            QStringLiteral("この環境にはShift_JIS（コードページ932）からの変換機能がありません。"));
    text = cp932.decode(bytes);
    return WorkResult::done();
}

// For each column of the file, the record table column it fills, or -1.
std::vector<int> mapHeader(const QStringList& names, CsvImportPlan& plan) {
    QHash<QString, int> known;
    for (int i = 0; i < kColumns; ++i)
        known.insert(DbMNG::columnNames().at(i), i);
    std::vector<int> target;
    std::array<bool, kColumns> seen{};
    for (const QString& name : names) {
        // A spreadsheet may have changed the case or added blanks around a name.
        const auto it = known.constFind(name.trimmed().toUpper());
        if (it == known.constEnd() || seen[size_t(*it)]) {
            target.push_back(-1);
            plan.unknownColumns << name;
            continue;
        }
        seen[size_t(*it)] = true;
        target.push_back(*it);
    }
    for (int i = 0; i < kColumns; ++i)
        if (!seen[size_t(i)])
            plan.missingColumns << DbMNG::columnNames().at(i);
    return target;
}

QString columnCountError(qsizetype found, qsizetype expected) {
    return QStringLiteral("項目の数が見出しと違います（%1項目、見出しは%2項目）").arg(found).arg(expected);
}

// Marks the rows whose auction ID is stored already or repeats an earlier row.
WorkResult countDuplicates(const QString& dbPath, CsvImportPlan& plan) {
    SqliteConnection db(dbPath);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    SqliteStatement lookup(db, QStringLiteral("SELECT 1 FROM ") + DbMNG::SQL_GAVELO +
                                   QStringLiteral(" WHERE ") + DbMNG::SQL_AUCTIONID + QStringLiteral(" = ?"));
    // A register that has no table yet holds no ID.
    QSet<QByteArray> ids;
    for (const DBRecord& row : plan.rows) {
        const QByteArray id = row.utf8Item(0);
        bool duplicate = ids.contains(id);
        ids.insert(id);
        if (!duplicate && lookup.prepared()) {
            sqlite3_bind_text(lookup.get(), 1, id.constData(), int(id.size()), SQLITE_STATIC);
            const int rc = sqlite3_step(lookup.get());
            if (rc != SQLITE_ROW && rc != SQLITE_DONE)
                return WorkResult::error(db.errorText());
            duplicate = rc == SQLITE_ROW;
            sqlite3_reset(lookup.get());
        }
        if (duplicate)
            ++plan.duplicates;
    }
    return WorkResult::done();
}
} // namespace

namespace CsvImport {

WorkResult read(const QString& csvPath, const QString& dbPath, WorkerContext* ctx, CsvImportPlan& plan) {
    plan = CsvImportPlan();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    QString text;
    if (WorkResult r = readText(csvPath, plan, text); !r.isDone())
        return r;

    CsvReader reader(text);
    CsvRecord record;
    if (!reader.next(record) || record.isMalformed())
        return WorkResult::error(QStringLiteral("1行目に列の名前がありません。"));
    const std::vector<int> target = mapHeader(record.fields, plan);
    if (plan.missingColumns.contains(DbMNG::SQL_AUCTIONID))
        return WorkResult::error(QStringLiteral("1行目に%1の列がありません。").arg(DbMNG::SQL_AUCTIONID));

    std::array<QByteArray, kColumns> values;
    std::array<const char*, kColumns> texts{};
    std::array<int, kColumns> lengths{};
    int lastReport = -1;
    while (reader.next(record)) {
        if (ctx) {
            if (ctx->cancellationPending())
                return WorkResult::cancelled();
            const int done = int(reader.position() * 1000 / std::max<qsizetype>(1, text.size()));
            if (done != lastReport)
                ctx->reportProgress(lastReport = done);
        }
        if (record.isMalformed()) {
            plan.refused.append({record.line, record.error});
            continue;
        }
        if (record.fields.size() != qsizetype(target.size())) {
            plan.refused.append(
                {record.line, columnCountError(record.fields.size(), qsizetype(target.size()))});
            continue;
        }
        for (QByteArray& v : values)
            v.clear();
        for (size_t k = 0; k < target.size(); ++k)
            if (target[k] >= 0)
                values[size_t(target[k])] = record.fields.at(qsizetype(k)).toUtf8();
        if (values[0].isEmpty()) {
            plan.refused.append({record.line, QStringLiteral("オークションIDが空です")});
            continue;
        }
        for (int i = 0; i < kColumns; ++i) {
            texts[size_t(i)] = values[size_t(i)].constData();
            lengths[size_t(i)] = int(values[size_t(i)].size());
        }
        plan.rows.push_back(DBRecord::fromUtf8(kColumns, texts.data(), lengths.data()));
    }
    return countDuplicates(dbPath, plan);
}

WorkResult write(const QString& dbPath, const CsvImportPlan& plan, Duplicates duplicates, WorkerContext* ctx,
                 CsvImportCounts& counts) {
    counts = CsvImportCounts();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    SqliteConnection db(dbPath);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    if (db.exec("BEGIN IMMEDIATE;") != SQLITE_OK)
        return WorkResult::error(db.errorText());

    CsvImportCounts done;
    done.refused = int(plan.refused.size());
    const WorkResult result = [&]() -> WorkResult {
        DbMNG::createRecordTable(db);
        SqliteStatement lookup(db, QStringLiteral("SELECT 1 FROM ") + DbMNG::SQL_GAVELO +
                                       QStringLiteral(" WHERE ") + DbMNG::SQL_AUCTIONID +
                                       QStringLiteral(" = ?"));
        SqliteStatement insert(db, DbMNG::saveStatement(false));
        SqliteStatement replace(db, DbMNG::saveStatement(true));
        if (!lookup.prepared() || !insert.prepared() || !replace.prepared())
            return WorkResult::error(db.errorText());

        int rowIndex = 0;
        for (const DBRecord& row : plan.rows) {
            if (ctx && ++rowIndex % kRowsPerReport == 0) {
                if (ctx->cancellationPending())
                    return WorkResult::cancelled();
                ctx->reportProgress(rowIndex);
            }
            const QByteArray id = row.utf8Item(0);
            sqlite3_bind_text(lookup.get(), 1, id.constData(), int(id.size()), SQLITE_STATIC);
            const int found = sqlite3_step(lookup.get());
            sqlite3_reset(lookup.get());
            if (found != SQLITE_ROW && found != SQLITE_DONE)
                return WorkResult::error(db.errorText());
            const bool stored = found == SQLITE_ROW;
            if (stored && duplicates == Duplicates::Skip) {
                ++done.skipped;
                continue;
            }
            sqlite3_stmt* stmt = stored ? replace.get() : insert.get();
            std::array<QByteArray, kColumns> values;
            for (int i = 0; i < kColumns; ++i) {
                values[size_t(i)] = row.utf8Item(i);
                // The store never keeps an empty text: empty is none.
                if (values[size_t(i)].isEmpty())
                    sqlite3_bind_null(stmt, i + 1);
                else
                    sqlite3_bind_text(stmt, i + 1, values[size_t(i)].constData(),
                                      int(values[size_t(i)].size()), SQLITE_STATIC);
            }
            const int rc = sqlite3_step(stmt);
            sqlite3_reset(stmt);
            if (rc != SQLITE_DONE)
                return WorkResult::error(db.errorText());
            ++(stored ? done.replaced : done.added);
        }
        if (ctx && ctx->cancellationPending())
            return WorkResult::cancelled();
        if (db.exec("COMMIT;") != SQLITE_OK)
            return WorkResult::error(db.errorText());
        return WorkResult::done();
    }();
    if (!result.isDone()) {
        db.exec("ROLLBACK;");
        return result;
    }
    counts = done;
    return result;
}

} // namespace CsvImport
