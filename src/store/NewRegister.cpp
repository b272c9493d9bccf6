#include "store/NewRegister.h"

#include "store/RecordTable.h"
#include "store/SqliteHandle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

bool exists(const QString& path) {
    // A dangling symbolic link is a name taken as well.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Builds the table and indexes in one transaction, so that a file left by a failure holds
// either all of them or none.
bool buildTable(const QString& path, QString* error) {
    SqliteConnection db(path);
    if (!db.opened()) {
        if (error)
            *error = db.errorText();
        return false;
    }
    SqliteTransaction transaction(db);
    if (!transaction.begun()) {
        if (error)
            *error = db.errorText();
        return false;
    }
    RecordTable::create(db);
    if (!transaction.commit()) {
        if (error)
            *error = db.errorText();
        return false;
    }
    // The file must really hold the table: RecordTable::create ignores failures, since on a
    // save they mean the table is there already.
    if (!RecordTable::isIn(db).value_or(false)) {
        if (error)
            *error = db.errorText();
        return false;
    }
    return true;
}

// Removes what an earlier creation of the same name left when it was stopped before its rename:
// files named as create() names its building file (and their journals). They were never a
// register, and no row names them.
void removeLeftovers(const QString& path) {
    const QFileInfo target(path);
    static const QRegularExpression building(QStringLiteral("\\.new-[0-9a-f]{8}(-journal)?$"));
    const QString prefix = target.fileName();
    const QDir folder = target.absoluteDir();
    for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.size() > prefix.size() && name.startsWith(prefix) &&
            building.match(name.mid(prefix.size())).capturedStart() == 0)
            QFile::remove(folder.filePath(name));
    }
}

} // namespace

NewRegister::Outcome NewRegister::create(const QString& path, QString* error) {
    if (exists(path))
        return Outcome::Exists;
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        if (exists(path + QLatin1String(suffix)))
            return Outcome::StaleJournal;

    removeLeftovers(path);
    // A name of its own beside the target, on the same file system, so that the rename below is
    // one step. SQLite makes the file.
    QString building;
    do
        building = path + QStringLiteral(".new-%1").arg(QRandomGenerator::global()->generate(), 8, 16,
                                                        QLatin1Char('0'));
    while (exists(building));

    if (!buildTable(building, error)) {
        QFile::remove(building);
        QFile::remove(building + QStringLiteral("-journal"));
        return Outcome::Failed;
    }
    QFile built(building);
    // QFile::rename never replaces a file: a name taken in the meantime keeps its file.
    if (!built.rename(path)) {
        const bool taken = exists(path);
        if (error)
            *error = built.errorString();
        QFile::remove(building);
        return taken ? Outcome::Exists : Outcome::Failed;
    }
    return Outcome::Created;
}
