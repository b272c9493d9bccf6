#include "store/RegisterFileCheck.h"

#include "store/RecordTable.h"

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
} // namespace

RegisterProblem checkRegisterFile(const QString& path, SqliteConnection::Access access,
                                  RegisterCheckDepth depth) {
    using Kind = RegisterProblem::Kind;
    const SqliteConnection db(path, SqliteConnection::Use::General, access);
    if (!db.opened())
        return problem(Kind::CannotOpen, db.errorText());
    if (depth == RegisterCheckDepth::WholeFile)
        if (RegisterProblem pages = checkPages(db); !pages.isNone())
            return pages;
    // The statement prepares only over the table with its auction ID column.
    if (SqliteStatement probe(db, RecordTable::probeStatement()); probe.prepared())
        return {};
    const QString technical = db.errorText();
    if (!RecordTable::isIn(db))
        return problem(Kind::Unreadable, technical);
    return problem(Kind::NoRecordTable, technical);
}
