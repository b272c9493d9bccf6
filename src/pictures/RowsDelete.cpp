#include "pictures/RowsDelete.h"

#include "platform/Trace.h"
#include "platform/Work.h"
#include "store/RecordTable.h"
#include "store/SqliteHandle.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kCannotWrite = QStringLiteral("DBファイルに書き込めませんでした。DBファイルが使用中でないか"
                                            "確かめてください。");

QString quoted(const QString& name) {
    return u'"' + QString(name).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

std::optional<QString> pictureFolderOf(const QString& dbFilePath) {
    const std::optional<QString> folder = Work::getFileDir(dbFilePath);
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return folder;
}

// A bare file name that stays inside the picture folder.
bool isBareName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// Whether a row names the picture, compared as the record window's saves compare names.
std::optional<bool> rowNames(const SqliteConnection& db, const QString& name) {
    const Command command = RecordTable::rowNamingPicture(name);
    SqliteStatement statement(db, command.statement);
    if (!statement.prepared())
        return std::nullopt;
    for (int i = 0; i < command.values.size(); ++i)
        statement.bindText(i + 1, command.values.at(i), false);
    const int result = sqlite3_step(statement.get());
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    return std::nullopt;
}

QVariant columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(statement, column));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                              sqlite3_column_bytes(statement, column)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(statement, column)),
                                   sqlite3_column_bytes(statement, column)));
    default:
        return QVariant();
    }
}

void bindValue(sqlite3_stmt* statement, int index, const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::LongLong:
        sqlite3_bind_int64(statement, index, value.toLongLong());
        break;
    case QMetaType::Double:
        sqlite3_bind_double(statement, index, value.toDouble());
        break;
    case QMetaType::QString: {
        const QByteArray text = value.toString().toUtf8();
        sqlite3_bind_text(statement, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray blob = value.toByteArray();
        sqlite3_bind_blob(statement, index, blob.constData(), int(blob.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        sqlite3_bind_null(statement, index);
        break;
    }
}

} // namespace

void RowsDelete::step(const QString& name) const {
    if (hook_)
        hook_(name);
}

void RowsDelete::forget() {
    rows_.clear();
    moves_.clear();
    columns_.clear();
    dbFilePath_.clear();
}

void RowsDelete::settleLeftovers(const QString& dbFilePath) {
    const std::optional<QString> folder = pictureFolderOf(dbFilePath);
    if (!folder || !QFileInfo::exists(*folder))
        return;
    SqliteConnection db(dbFilePath);
    if (!db.opened())
        return;
    DeletedPictures::settleLeftovers(*folder, [&db](const QString& name) { return rowNames(db, name); });
}

RowsDelete::Result RowsDelete::remove(const QString& dbFilePath, const QStringList& auctionIDs,
                                      const std::vector<std::int64_t>& rowIds) {
    forget();
    Result result;
    settleLeftovers(dbFilePath);
    SqliteConnection db(dbFilePath);
    if (!db.opened()) {
        traceLine(db.errorText());
        result.error = kCannotWrite;
        return result;
    }
    const QString byId = QStringLiteral(" FROM ") + RecordTable::TABLE + QStringLiteral(" WHERE ") +
                         RecordTable::AUCTIONID + QStringLiteral(" = ?");
    const QString byRowId = QStringLiteral(" FROM ") + RecordTable::TABLE + QStringLiteral(" WHERE ") +
                            RecordTable::rowWithoutAuctionIdCondition();
    SqliteStatement readById(db, QStringLiteral("SELECT rowid, *") + byId);
    SqliteStatement readByRowId(db, QStringLiteral("SELECT rowid, *") + byRowId);
    SqliteStatement deleteById(db, RecordTable::deleteByAuctionIdStatement());
    SqliteStatement deleteByRowId(db, RecordTable::deleteRowWithoutAuctionIdStatement());
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Immediate);
    if (!readById.prepared() || !readByRowId.prepared() || !deleteById.prepared() ||
        !deleteByRowId.prepared() || !transaction.begun()) {
        traceLine(db.errorText());
        result.error = kCannotWrite;
        return result;
    }

    // The rows as they are, every column (those of other programs too), for the undo.
    std::vector<Row> rows;
    QStringList columns;
    const auto read = [&](SqliteStatement& statement) {
        int code;
        while ((code = sqlite3_step(statement.get())) == SQLITE_ROW) {
            const int count = sqlite3_column_count(statement.get());
            if (columns.isEmpty())
                for (int c = 1; c < count; ++c)
                    columns << QString::fromUtf8(sqlite3_column_name(statement.get(), c));
            Row row;
            row.rowId = sqlite3_column_int64(statement.get(), 0);
            for (int c = 1; c < count; ++c)
                row.values.push_back(columnValue(statement.get(), c));
            rows.push_back(std::move(row));
        }
        sqlite3_reset(statement.get());
        return code == SQLITE_DONE;
    };
    const auto run = [&](SqliteStatement& statement) {
        const bool done = sqlite3_step(statement.get()) == SQLITE_DONE;
        sqlite3_reset(statement.get());
        return done;
    };
    bool ok = true;
    for (qsizetype i = 0; ok && i < auctionIDs.size(); ++i) {
        readById.bindText(1, auctionIDs.at(i), false);
        deleteById.bindText(1, auctionIDs.at(i), false);
        ok = read(readById) && run(deleteById);
    }
    for (size_t i = 0; ok && i < rowIds.size(); ++i) {
        sqlite3_bind_int64(readByRowId.get(), 1, rowIds[i]);
        sqlite3_bind_int64(deleteByRowId.get(), 1, rowIds[i]);
        ok = read(readByRowId) && run(deleteByRowId);
    }
    if (!ok) {
        traceLine(db.errorText());
        result.error = kCannotWrite;
        return result;
    }

    // The pictures that no row left names: they go into 削除済み.
    const std::optional<QString> folder = pictureFolderOf(dbFilePath);
    QStringList names;
    if (folder) {
        for (const Row& row : rows)
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const QString& column = columns.at(c);
                if (column.compare(RecordTable::IMAGE1, Qt::CaseInsensitive) != 0 &&
                    column.compare(RecordTable::IMAGE2, Qt::CaseInsensitive) != 0 &&
                    column.compare(RecordTable::IMAGE3, Qt::CaseInsensitive) != 0)
                    continue;
                const QString name = row.values[size_t(c)].toString();
                if (!isBareName(name) || names.contains(name, Qt::CaseInsensitive) ||
                    !QFileInfo(QDir(*folder).filePath(name)).isFile())
                    continue;
                const std::optional<bool> named = rowNames(db, name);
                if (!named) {
                    traceLine(db.errorText());
                    result.error = kCannotWrite;
                    return result;
                }
                if (!*named)
                    names << name;
            }
    }
    const QList<DeletedPictures::Move> moves =
        folder ? DeletedPictures::plan(*folder, names) : QList<DeletedPictures::Move>{};
    DeletedPictures::Journal journal(folder.value_or(QString()));
    if (!moves.isEmpty()) {
        if (!journal.write(moves, &result.error))
            return result;
        step(QStringLiteral("listed"));
    }
    if (!transaction.commit()) {
        traceLine(db.errorText());
        journal.finish();
        result.error = kCannotWrite;
        return result;
    }
    step(QStringLiteral("stored"));
    if (!moves.isEmpty()) {
        // Each file where the rows now say; what cannot be moved now is moved by the next settling.
        const auto isNamed = [&db](const QString& name) { return rowNames(db, name); };
        for (const DeletedPictures::Move& move : moves) {
            DeletedPictures::settle(*folder, {move}, isNamed);
            step(QStringLiteral("moved"));
        }
        if (DeletedPictures::settle(*folder, moves, isNamed))
            journal.finish();
    }
    result.ok = true;
    result.rows = int(rows.size());
    result.pictures = int(moves.size());
    if (!rows.empty()) {
        dbFilePath_ = dbFilePath;
        columns_ = columns;
        rows_ = std::move(rows);
        moves_ = moves;
    }
    return result;
}

RowsDelete::Result RowsDelete::undo() {
    Result result;
    if (!canUndo()) {
        result.error = QStringLiteral("元に戻せる削除がありません。");
        return result;
    }
    settleLeftovers(dbFilePath_);
    const std::optional<QString> folder = pictureFolderOf(dbFilePath_);
    // A picture of the same name made since would be written over: the undo stops first.
    for (const DeletedPictures::Move& move : moves_)
        if (folder && QFileInfo::exists(QDir(*folder).filePath(move.name))) {
            result.error =
                QStringLiteral("削除した後に同じ名前の画像ファイルができたため、元に戻せません。\n") +
                QDir::toNativeSeparators(QDir(*folder).filePath(move.name));
            return result;
        }
    SqliteConnection db(dbFilePath_);
    QStringList names{QStringLiteral("rowid")};
    QStringList marks{QStringLiteral("?")};
    for (const QString& column : columns_) {
        names << quoted(column);
        marks << QStringLiteral("?");
    }
    SqliteStatement insert(db, QStringLiteral("INSERT INTO ") + RecordTable::TABLE + u'(' + names.join(u',') +
                                   QStringLiteral(") VALUES(") + marks.join(u',') + u')');
    SqliteTransaction transaction(db, SqliteTransaction::Kind::Immediate);
    if (!db.opened() || !insert.prepared() || !transaction.begun()) {
        traceLine(db.errorText());
        result.error = kCannotWrite;
        return result;
    }
    for (const Row& row : rows_) {
        sqlite3_bind_int64(insert.get(), 1, row.rowId);
        for (size_t c = 0; c < row.values.size(); ++c)
            bindValue(insert.get(), int(c) + 2, row.values[c]);
        const int code = sqlite3_step(insert.get());
        sqlite3_reset(insert.get());
        if (code != SQLITE_DONE) {
            traceLine(db.errorText());
            // A row of the same auction ID or rowid stored since: nothing is put back.
            result.error = QStringLiteral("削除した後に登録されたレコードと重なるため、元に戻せません。");
            return result;
        }
    }
    DeletedPictures::Journal journal(folder.value_or(QString()));
    if (!moves_.isEmpty()) {
        if (!journal.write(moves_, &result.error))
            return result;
        step(QStringLiteral("listed"));
    }
    if (!transaction.commit()) {
        traceLine(db.errorText());
        journal.finish();
        result.error = kCannotWrite;
        return result;
    }
    step(QStringLiteral("stored"));
    if (!moves_.isEmpty()) {
        const auto isNamed = [&db](const QString& name) { return rowNames(db, name); };
        for (const DeletedPictures::Move& move : moves_) {
            DeletedPictures::settle(*folder, {move}, isNamed);
            step(QStringLiteral("moved"));
        }
        if (DeletedPictures::settle(*folder, moves_, isNamed))
            journal.finish();
    }
    result.ok = true;
    result.rows = int(rows_.size());
    result.pictures = int(moves_.size());
    forget();
    return result;
}
