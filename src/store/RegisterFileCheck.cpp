#include "store/RegisterFileCheck.h"

#include "store/RecordTable.h"

#include <QFile>
#include <QStringList>

namespace {
// The library's first findings are enough to tell a damaged file.
constexpr int kFindingsShown = 5;

RegisterProblem problem(RegisterProblem::Kind kind, const QString& technical) {
    return {kind, technical};
}

// The library's findings over every page: none when all are sound.
RegisterProblem checkPages(const SqliteConnection& db) {
    using Kind = RegisterProblem::Kind;
    SqliteStatement check(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check.prepared())
        return problem(Kind::NotADatabase, db.errorText());
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
    if (rc != SQLITE_DONE)
        return problem(Kind::NotADatabase, db.errorText());
    if (findings != QStringList{QStringLiteral("ok")})
        return problem(Kind::Damaged, findings.mid(0, kFindingsShown).join(QStringLiteral(" / ")));
    return {};
}

// The tables a register may hold: the record table, the purchase progress beside it, and
// those the library keeps of its own accord.
bool isOwnTable(const QString& name) {
    static const QStringList kOwn{RecordTable::TABLE, QStringLiteral("GAVELO_PROGRESS"),
                                  QStringLiteral("sqlite_sequence"), QStringLiteral("sqlite_stat1"),
                                  QStringLiteral("sqlite_stat4")};
    return kOwn.contains(name, Qt::CaseInsensitive);
}

// Every object of the schema must be one the program makes: a plain table of its own, or an
// index (the library's automatic ones among them) on one of those.
RegisterProblem checkSchemaObjects(const SqliteConnection& db) {
    using Kind = RegisterProblem::Kind;
    SqliteStatement list(db, QStringLiteral("SELECT type, name, tbl_name, sql FROM sqlite_master"));
    if (!list.prepared())
        return problem(Kind::Unreadable, db.errorText());
    const auto text = [&list](int column) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(list.get(), column)));
    };
    int rc;
    while ((rc = sqlite3_step(list.get())) == SQLITE_ROW) {
        const QString type = text(0);
        const QString name = text(1);
        const bool ownTable =
            type == QLatin1String("table") && isOwnTable(name) &&
            !text(3).trimmed().startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive);
        const bool ownIndex = type == QLatin1String("index") && isOwnTable(text(2));
        if (!ownTable && !ownIndex)
            return problem(Kind::ForeignSchema, type + QLatin1Char(' ') + name);
    }
    if (rc != SQLITE_DONE)
        return problem(Kind::Unreadable, db.errorText());
    return {};
}
} // namespace

bool hasHotJournal(const QString& dbPath) {
    // The first bytes of a journal's header; a committed or rolled-back journal that is kept
    // has them cleared, or is truncated.
    static const QByteArray kJournalMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile journal(dbPath + QStringLiteral("-journal"));
    return journal.open(QIODevice::ReadOnly) && journal.read(kJournalMagic.size()) == kJournalMagic;
}

RegisterProblem checkRegisterFile(const QString& path, SqliteConnection::Access access,
                                  RegisterCheckDepth depth) {
    using Kind = RegisterProblem::Kind;
    if (access == SqliteConnection::Access::ReadOnly && hasHotJournal(path))
        return problem(Kind::UnfinishedWrite, {});
    const SqliteConnection db(path, SqliteConnection::Use::General, access);
    if (!db.opened())
        return problem(Kind::CannotOpen, db.errorText());
    if (depth == RegisterCheckDepth::WholeFile)
        if (RegisterProblem pages = checkPages(db); !pages.isNone())
            return pages;
    // The statement prepares only over the table with its auction ID column.
    if (SqliteStatement probe(db, RecordTable::probeStatement()); probe.prepared())
        return checkSchemaObjects(db);
    const QString technical = db.errorText();
    if (!RecordTable::isIn(db))
        return problem(Kind::Unreadable, technical);
    return problem(Kind::NoRecordTable, technical);
}
