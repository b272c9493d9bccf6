#include "CsvImport.h"

#include "CodePage932Decoder.h"
#include "CsvReader.h"
#include "DbMNG.h"
#include "SqliteHandle.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace {
constexpr int kColumns = DbMNG::CULUM_MAX_NUM;
// How long a write waits for a save of another connection to end.
constexpr int kBusyTimeoutMs = 5000;
constexpr int kRowsPerReport = 500;
constexpr int kRecordsPerCancelCheck = 256;
// The page cache of the import's connection, in KiB (the pragma's negative form): the table's
// indexes stay in memory while many rows go in.
constexpr int kImportCacheKiB = 64 * 1024;
// Into an empty table at least this many rows go in faster with the indexes made afterwards,
// in one sort each, than kept up to date row by row.
constexpr qint64 kRowsForIndexRebuild = 10000;

// The columns the program writes as plain digits (amounts and the bid count), and as times.
constexpr int kFirstDigitsColumn = 3; // PRICE .. BIDS
constexpr int kLastDigitsColumn = 9;
constexpr int kStartTimeColumn = 10;
constexpr int kEndTimeColumn = 11;

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QString changedFile() {
    return QStringLiteral("CSVファイルが読み込んだ後に変わりました。もう一度取り込んでください。");
}

// Opens the file and passes over a UTF-8 byte-order mark; true when there was one.
WorkResult openCsv(QFile& file, bool& bom) {
    if (!file.open(QIODevice::ReadOnly))
        return WorkResult::error(QStringLiteral("ファイルを開けません（%1）。").arg(file.errorString()));
    bom = file.peek(kBom.size()) == kBom;
    if (bom)
        file.skip(kBom.size());
    return WorkResult::done();
}

// Where the first byte that does not belong to a valid UTF-8 sequence is, or -1.
qsizetype firstInvalidUtf8(QByteArrayView bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80, high = 0xBF; // the allowed range of the second byte
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0)
                low = 0xA0;
            else if (c == 0xED)
                high = 0x9F; // no surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0)
                low = 0x90;
            else if (c == 0xF4)
                high = 0x8F;
        } else {
            return i;
        }
        if (i + length > n || s[i + 1] < low || s[i + 1] > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((s[i + k] & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

// The line a byte of a record stands on.
int lineOf(const CsvRecord& record, qsizetype offset) {
    int line = record.line;
    const QByteArrayView before = record.bytes.first(offset);
    for (qsizetype i = 0; i < before.size(); ++i)
        if (before[i] == '\n' || (before[i] == '\r' && (i + 1 >= before.size() || before[i + 1] != '\n')))
            ++line;
    return line;
}

// Follows whether the whole file is valid UTF-8 and valid code page 932, and where each first
// fails.
class EncodingCheck {
public:
    explicit EncodingCheck(const CodePage932Decoder& cp932) : cp932_(cp932) {}

    void add(const CsvRecord& record) {
        if (utf8BadLine_ && cp932BadLine_)
            return;
        const QByteArrayView bytes = record.bytes;
        // Most records are ASCII or valid in the one encoding the file is in.
        if (!utf8BadLine_ && !bytes.isValidUtf8())
            utf8BadLine_ = lineOf(record, firstInvalidUtf8(bytes));
        if (!cp932BadLine_) {
            if (!cp932_.isValid()) {
                cp932BadLine_ = record.line;
            } else if (const qsizetype bad = cp932_.firstInvalid(bytes); bad >= 0) {
                cp932BadLine_ = lineOf(record, bad);
            }
        }
    }

    std::optional<int> utf8BadLine() const { return utf8BadLine_; }
    std::optional<int> cp932BadLine() const { return cp932BadLine_; }

private:
    const CodePage932Decoder& cp932_;
    std::optional<int> utf8BadLine_;
    std::optional<int> cp932BadLine_;
};

// Turns the file's bytes into UTF-8 once its encoding is known.
class TextDecoder {
public:
    explicit TextDecoder(CsvImportPlan::Encoding encoding)
        : utf8_(encoding != CsvImportPlan::Encoding::CodePage932) {}

    bool appendUtf8(QByteArrayView bytes, std::string& out) const {
        if (utf8_) {
            if (!bytes.isValidUtf8())
                return false;
            out.append(bytes.data(), size_t(bytes.size()));
            return true;
        }
        return cp932_.appendUtf8(bytes, out);
    }

    QString text(QByteArrayView bytes) const {
        if (utf8_)
            return QString::fromUtf8(bytes);
        return cp932_.decode(bytes);
    }

private:
    bool utf8_;
    CodePage932Decoder cp932_;
};

QByteArrayView trimmedAscii(QByteArrayView name) {
    while (!name.isEmpty() && (name.front() == ' ' || name.front() == '\t'))
        name = name.sliced(1);
    while (!name.isEmpty() && (name.back() == ' ' || name.back() == '\t'))
        name.chop(1);
    return name;
}

// For each column of the file, the record table column it fills, or -1.
std::vector<int> mapHeader(const std::vector<QByteArrayView>& names, CsvImportPlan& plan,
                           std::vector<QByteArray>& unknownNames) {
    QHash<QByteArray, int> known;
    for (int i = 0; i < kColumns; ++i)
        known.insert(DbMNG::columnNames().at(i).toLatin1(), i);
    std::vector<int> target;
    std::array<bool, kColumns> seen{};
    for (const QByteArrayView name : names) {
        // A spreadsheet may have changed the case or added blanks around a name.
        const auto it = known.constFind(trimmedAscii(name).toByteArray().toUpper());
        if (it == known.constEnd() || seen[size_t(*it)]) {
            target.push_back(-1);
            if (qsizetype(unknownNames.size()) < CsvImportPlan::kListed)
                unknownNames.push_back(name.toByteArray());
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

// One line of the file after the header: a row in table order, or why it is not one.
struct CsvLine {
    enum class Kind { Row, Refused, Fatal, End };
    Kind kind = Kind::End;
    int line = 0;
    QString reason;
    std::array<QByteArrayView, kColumns> values; // in table order; empty where the file has none
};

// The lines of a file as both readings see them, so that the write refuses exactly the lines
// that the read listed.
class CsvLines {
public:
    CsvLines(CsvReader& reader, const std::vector<int>& target) : reader_(reader), target_(target) {}

    const CsvRecord& record() const { return record_; }

    void next(CsvLine& out) {
        if (!reader_.next(record_)) {
            out.kind = reader_.readError().isEmpty() ? CsvLine::Kind::End : CsvLine::Kind::Fatal;
            out.reason = QStringLiteral("ファイルを読めません（%1）。").arg(reader_.readError());
            return;
        }
        out.line = record_.line;
        if (record_.fatal) {
            out.kind = CsvLine::Kind::Fatal;
            out.reason = record_.error + QStringLiteral("。");
            return;
        }
        if (record_.isMalformed()) {
            out.kind = CsvLine::Kind::Refused;
            out.reason = record_.error;
            return;
        }
        if (record_.fields.size() != target_.size()) {
            out.kind = CsvLine::Kind::Refused;
            out.reason = columnCountError(qsizetype(record_.fields.size()), qsizetype(target_.size()));
            return;
        }
        out.values.fill(QByteArrayView());
        for (size_t k = 0; k < target_.size(); ++k)
            if (target_[k] >= 0)
                out.values[size_t(target_[k])] = record_.fields[k];
        if (out.values[0].isEmpty()) {
            out.kind = CsvLine::Kind::Refused;
            out.reason = QStringLiteral("オークションIDが空です");
            return;
        }
        out.kind = CsvLine::Kind::Row;
    }

private:
    CsvReader& reader_;
    const std::vector<int>& target_;
    CsvRecord record_;
};

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// An amount or count as the program writes it: plain digits, a minus sign before them at most.
bool isPlainNumber(QByteArrayView v) {
    if (!v.isEmpty() && v.front() == '-')
        v = v.sliced(1);
    return !v.isEmpty() && std::all_of(v.begin(), v.end(), isDigit);
}

// A time as the program writes it: "yyyy/MM/dd HH:mm".
bool isProgramTime(QByteArrayView v) {
    static constexpr char kShape[] = "dddd/dd/dd dd:dd";
    if (v.size() != qsizetype(sizeof(kShape) - 1))
        return false;
    for (qsizetype i = 0; i < v.size(); ++i)
        if (kShape[i] == 'd' ? !isDigit(v[i]) : v[i] != kShape[i])
            return false;
    return true;
}

// The columns of a row that hold a time or an amount the program would not have written so.
std::vector<int> unusualColumns(const CsvLine& row) {
    std::vector<int> columns;
    for (int c = kFirstDigitsColumn; c <= kLastDigitsColumn; ++c)
        if (!row.values[size_t(c)].isEmpty() && !isPlainNumber(row.values[size_t(c)]))
            columns.push_back(c);
    for (const int c : {kStartTimeColumn, kEndTimeColumn})
        if (!row.values[size_t(c)].isEmpty() && !isProgramTime(row.values[size_t(c)]))
            columns.push_back(c);
    return columns;
}

bool sameFile(const QString& path, const CsvImportPlan& plan) {
    const QFileInfo info(path);
    return info.size() == plan.fileSize && info.lastModified() == plan.fileModified;
}

// Counts the rows whose auction ID is stored already or repeats an earlier row.
WorkResult countDuplicates(const QString& dbPath, std::vector<std::string>& ids, CsvImportPlan& plan) {
    std::sort(ids.begin(), ids.end());
    const auto uniqueEnd = std::unique(ids.begin(), ids.end());
    plan.duplicates = qint64(ids.end() - uniqueEnd);
    ids.erase(uniqueEnd, ids.end());

    SqliteConnection db(dbPath);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    SqliteStatement lookup(db, QStringLiteral("SELECT 1 FROM ") + DbMNG::SQL_GAVELO +
                                   QStringLiteral(" WHERE ") + DbMNG::SQL_AUCTIONID + QStringLiteral(" = ?"));
    // A register that has no table yet holds no ID.
    if (!lookup.prepared())
        return WorkResult::done();
    for (const std::string& id : ids) {
        sqlite3_bind_text(lookup.get(), 1, id.data(), int(id.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(lookup.get());
        sqlite3_reset(lookup.get());
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            return WorkResult::error(db.errorText());
        if (rc == SQLITE_ROW)
            ++plan.duplicates;
    }
    return WorkResult::done();
}

// The indexes of the record table as made, to be made again after the rows are in.
std::vector<QByteArray> dropIndexes(const SqliteConnection& db, QString& failure) {
    std::vector<QByteArray> made;
    std::vector<QByteArray> names;
    {
        SqliteStatement list(db, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' "
                                                "AND tbl_name = '") +
                                     DbMNG::SQL_GAVELO + QStringLiteral("' AND sql IS NOT NULL"));
        if (!list.prepared()) {
            failure = db.errorText();
            return {};
        }
        while (sqlite3_step(list.get()) == SQLITE_ROW) {
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 0)));
            made.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), 1)));
        }
    }
    for (const QByteArray& name : names) {
        // The name comes from the file itself; quoted as an identifier all the same.
        QByteArray quoted = name;
        quoted.replace('"', "\"\"");
        if (db.exec(("DROP INDEX \"" + quoted + "\"").constData()) != SQLITE_OK) {
            failure = db.errorText();
            return {};
        }
    }
    return made;
}

// Appends the UTF-8 of each value to one buffer; the views into it are taken once it is whole.
bool decodeRow(const TextDecoder& decoder, const CsvLine& row, std::string& buffer,
               std::array<size_t, kColumns + 1>& offsets) {
    buffer.clear();
    for (int i = 0; i < kColumns; ++i) {
        offsets[size_t(i)] = buffer.size();
        if (!decoder.appendUtf8(row.values[size_t(i)], buffer))
            return false;
    }
    offsets[kColumns] = buffer.size();
    return true;
}
} // namespace

namespace CsvImport {

WorkResult read(const QString& csvPath, const QString& dbPath, WorkerContext* ctx, CsvImportPlan& plan) {
    plan = CsvImportPlan();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    QFile file(csvPath);
    bool bom = false;
    if (WorkResult r = openCsv(file, bom); !r.isDone())
        return r;
    plan.csvPath = csvPath;
    plan.fileSize = file.size();
    plan.fileModified = QFileInfo(csvPath).lastModified();

    const CodePage932Decoder cp932;
    EncodingCheck encoding(cp932);
    CsvReader reader(file);
    CsvRecord header;
    if (!reader.next(header) || header.isMalformed()) {
        if (!reader.readError().isEmpty())
            return WorkResult::error(QStringLiteral("ファイルを読めません（%1）。").arg(reader.readError()));
        return WorkResult::error(QStringLiteral("1行目に列の名前がありません。"));
    }
    encoding.add(header);
    std::vector<QByteArray> unknownNames;
    plan.target = mapHeader(header.fields, plan, unknownNames);
    plan.unknownColumnCount = std::count(plan.target.begin(), plan.target.end(), -1);
    if (plan.missingColumns.contains(DbMNG::SQL_AUCTIONID))
        return WorkResult::error(QStringLiteral("1行目に%1の列がありません。").arg(DbMNG::SQL_AUCTIONID));

    struct RawUnusual {
        int line;
        int column;
        QByteArray value;
    };
    std::vector<RawUnusual> unusual;
    std::vector<std::string> ids;
    CsvLines lines(reader, plan.target);
    CsvLine line;
    int lastReport = -1;
    for (qint64 records = 0;; ++records) {
        if (ctx && records % kRecordsPerCancelCheck == 0) {
            if (ctx->cancellationPending())
                return WorkResult::cancelled();
            const int done = int(reader.position() * 1000 / std::max<qint64>(1, plan.fileSize));
            if (done != lastReport)
                ctx->reportProgress(lastReport = done);
        }
        lines.next(line);
        if (line.kind == CsvLine::Kind::End)
            break;
        if (line.kind == CsvLine::Kind::Fatal)
            return WorkResult::error(line.reason);
        encoding.add(lines.record());
        if (line.kind == CsvLine::Kind::Refused) {
            if (plan.refused.size() < CsvImportPlan::kListed)
                plan.refused.append({line.line, line.reason});
            ++plan.refusedCount;
            continue;
        }
        ++plan.rows;
        ids.emplace_back(line.values[0].data(), size_t(line.values[0].size()));
        const std::vector<int> odd = unusualColumns(line);
        if (!odd.empty()) {
            if (++plan.unusualRows <= CsvImportPlan::kListed)
                for (const int c : odd)
                    unusual.push_back({line.line, c, line.values[size_t(c)].toByteArray()});
        }
    }

    // The encoding of the whole file.
    if (!encoding.utf8BadLine()) {
        plan.encoding = bom ? CsvImportPlan::Encoding::Utf8WithBom : CsvImportPlan::Encoding::Utf8;
    } else if (!encoding.cp932BadLine()) {
        plan.encoding = CsvImportPlan::Encoding::CodePage932;
    } else if (!cp932.isValid()) {
        return WorkResult::error(
            QStringLiteral("この環境にはShift_JIS（コードページ932）からの変換機能がありません。"));
    } else {
        // The encoding that reads further is the one the file was most likely meant to be in.
        const int bad = std::max(*encoding.utf8BadLine(), *encoding.cp932BadLine());
        return WorkResult::error(
            QStringLiteral("ファイルの文字コードがShift_JISでもUTF-8でもありません（%1行目に読めない文字が"
                           "あります）。\nShift_JISかUTF-8で保存し直してから取り込んでください。")
                .arg(bad));
    }

    const TextDecoder decoder(plan.encoding);
    for (const QByteArray& name : unknownNames)
        plan.unknownColumns << decoder.text(name);
    for (const RawUnusual& u : unusual)
        plan.unusual.append({u.line, DbMNG::columnNames().at(u.column), decoder.text(u.value)});
    if (plan.encoding == CsvImportPlan::Encoding::CodePage932) {
        for (std::string& id : ids) {
            if (std::all_of(id.begin(), id.end(), [](char c) { return uchar(c) < 0x80; }))
                continue;
            std::string utf8;
            decoder.appendUtf8(QByteArrayView(id.data(), qsizetype(id.size())), utf8);
            id = std::move(utf8);
        }
    }
    if (ctx && ctx->cancellationPending())
        return WorkResult::cancelled();
    return countDuplicates(dbPath, ids, plan);
}

WorkResult write(const QString& dbPath, const CsvImportPlan& plan, Duplicates duplicates, WorkerContext* ctx,
                 CsvImportCounts& counts) {
    counts = CsvImportCounts();
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("取り込み先のDBファイルが見つかりません。"));
    QFile file(plan.csvPath);
    bool bom = false;
    if (WorkResult r = openCsv(file, bom); !r.isDone())
        return r;
    if (!sameFile(plan.csvPath, plan))
        return WorkResult::error(changedFile());

    SqliteConnection db(dbPath);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    sqlite3_busy_timeout(db.get(), kBusyTimeoutMs);
    db.exec(QByteArray("PRAGMA cache_size = -" + QByteArray::number(kImportCacheKiB)).constData());
    if (db.exec("BEGIN IMMEDIATE;") != SQLITE_OK)
        return WorkResult::error(db.errorText());

    CsvImportCounts done;
    const WorkResult result = [&]() -> WorkResult {
        DbMNG::createRecordTable(db);
        bool tableEmpty = false;
        {
            SqliteStatement any(db, QStringLiteral("SELECT 1 FROM ") + DbMNG::SQL_GAVELO +
                                        QStringLiteral(" LIMIT 1"));
            if (!any.prepared())
                return WorkResult::error(db.errorText());
            tableEmpty = sqlite3_step(any.get()) == SQLITE_DONE;
        }
        std::vector<QByteArray> indexes;
        if (tableEmpty && plan.rows >= kRowsForIndexRebuild) {
            QString failure;
            indexes = dropIndexes(db, failure);
            if (!failure.isEmpty())
                return WorkResult::error(failure);
        }

        SqliteStatement lookup(db, QStringLiteral("SELECT 1 FROM ") + DbMNG::SQL_GAVELO +
                                       QStringLiteral(" WHERE ") + DbMNG::SQL_AUCTIONID +
                                       QStringLiteral(" = ?"));
        SqliteStatement insert(db, DbMNG::saveStatement(false));
        SqliteStatement replace(db, DbMNG::saveStatement(true));
        if (!lookup.prepared() || !insert.prepared() || !replace.prepared())
            return WorkResult::error(db.errorText());
        // Without an ID that is stored already or comes twice, each row is tried as new; one
        // that the key refuses all the same (saved meanwhile) is then handled as stored.
        const bool lookUpEach = plan.duplicates > 0;

        CsvReader reader(file);
        CsvRecord header;
        if (!reader.next(header))
            return WorkResult::error(changedFile());
        CsvLines lines(reader, plan.target);
        CsvLine line;
        const TextDecoder decoder(plan.encoding);
        std::string buffer;
        std::array<size_t, kColumns + 1> offsets{};
        auto bindRow = [&](sqlite3_stmt* stmt) {
            for (int i = 0; i < kColumns; ++i) {
                const size_t length = offsets[size_t(i) + 1] - offsets[size_t(i)];
                // The store never keeps an empty text: empty is none.
                if (length == 0)
                    sqlite3_bind_null(stmt, i + 1);
                else
                    sqlite3_bind_text(stmt, i + 1, buffer.data() + offsets[size_t(i)], int(length),
                                      SQLITE_STATIC);
            }
        };
        auto step = [&](sqlite3_stmt* stmt) {
            bindRow(stmt);
            sqlite3_step(stmt);
            return sqlite3_reset(stmt);
        };

        qint64 rowIndex = 0;
        for (;;) {
            lines.next(line);
            if (line.kind == CsvLine::Kind::End)
                break;
            if (line.kind == CsvLine::Kind::Fatal)
                return WorkResult::error(changedFile());
            if (line.kind == CsvLine::Kind::Refused) {
                ++done.refused;
                continue;
            }
            if (ctx && ++rowIndex % kRowsPerReport == 0) {
                if (ctx->cancellationPending())
                    return WorkResult::cancelled();
                ctx->reportProgress(int(std::min<qint64>(rowIndex, INT_MAX)));
            }
            if (!decodeRow(decoder, line, buffer, offsets))
                return WorkResult::error(changedFile());
            const QByteArrayView id(buffer.data(), qsizetype(offsets[1]));
            bool stored = false;
            if (lookUpEach) {
                sqlite3_bind_text(lookup.get(), 1, id.data(), int(id.size()), SQLITE_STATIC);
                const int found = sqlite3_step(lookup.get());
                sqlite3_reset(lookup.get());
                if (found != SQLITE_ROW && found != SQLITE_DONE)
                    return WorkResult::error(db.errorText());
                stored = found == SQLITE_ROW;
            } else {
                const int rc = step(insert.get());
                if (rc == SQLITE_OK) {
                    ++done.added;
                    continue;
                }
                if (sqlite3_extended_errcode(db.get()) != SQLITE_CONSTRAINT_PRIMARYKEY)
                    return WorkResult::error(db.errorText());
                stored = true;
            }
            if (stored && duplicates == Duplicates::Skip) {
                ++done.skipped;
                continue;
            }
            if (step(stored ? replace.get() : insert.get()) != SQLITE_OK)
                return WorkResult::error(db.errorText());
            ++(stored ? done.replaced : done.added);
        }
        if (!reader.readError().isEmpty())
            return WorkResult::error(QStringLiteral("ファイルを読めません（%1）。").arg(reader.readError()));
        for (const QByteArray& sql : indexes)
            if (db.exec(sql.constData()) != SQLITE_OK)
                return WorkResult::error(db.errorText());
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
