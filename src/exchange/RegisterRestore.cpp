#include "RegisterRestore.h"

#include "FileReplace.h"
#include "SqliteHandle.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <vector>

namespace {
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kDirectory = 0040000;
constexpr int kUnpackShare = 900;
constexpr int kCheckShare = 50;

bool cancelled(WorkerContext* ctx) {
    return ctx && ctx->cancellationPending();
}

struct ArchiveEntry {
    zip_uint64_t index = 0;
    QString name; // without a folder's trailing "/"
    bool folder = false;
    zip_uint64_t size = 0;
};

WorkResult refused(const QString& name, const QString& why) {
    return WorkResult::error(
        QStringLiteral("このバックアップファイルは復元できません。\n項目「%1」: %2").arg(name, why));
}

// The archive's entries, each checked; fails at the first that may not be unpacked.
WorkResult readEntries(zip_t* zip, std::vector<ArchiveEntry>& entries) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!raw)
            return WorkResult::error(QString::fromUtf8(zip_strerror(zip)));
        const QString name = QString::fromUtf8(raw);
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        zip_file_get_external_attributes(zip, zip_uint64_t(i), 0, &system, &attributes);
        const quint32 mode = system == ZIP_OPSYS_UNIX ? attributes >> 16 : 0;
        if (const QString why = RegisterRestore::refusalOf(name, mode); !why.isEmpty())
            return refused(name, why);
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip, zip_uint64_t(i), 0, &st) != 0)
            return WorkResult::error(QString::fromUtf8(zip_strerror(zip)));
        ArchiveEntry e;
        e.index = zip_uint64_t(i);
        e.folder = name.endsWith(QLatin1Char('/'));
        e.name = e.folder ? name.chopped(1) : name;
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entries.push_back(e);
    }
    return WorkResult::done();
}

// Fails when a folder on the way to name in the target is a link (which could lead out of it)
// or the place of a file is taken by a folder.
WorkResult checkTargetPath(const QString& target, const ArchiveEntry& e) {
    const QStringList steps = e.name.split(QLatin1Char('/'));
    QString path = target;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        path += QLatin1Char('/') + steps.at(k);
        const QFileInfo info(path);
        if (info.isSymLink())
            return refused(e.name,
                           QStringLiteral("復元先の %1 がリンクです").arg(QDir::toNativeSeparators(path)));
        const bool last = k + 1 == steps.size();
        if (info.exists() && !info.isDir() && (!last || e.folder))
            return refused(
                e.name,
                QStringLiteral("復元先の %1 はフォルダーではありません").arg(QDir::toNativeSeparators(path)));
        if (last && !e.folder && info.isDir())
            return refused(e.name, QStringLiteral("復元先に同じ名前のフォルダーがあります"));
    }
    return WorkResult::done();
}

WorkResult openArchive(const QString& path, ZipArchive& zip, std::vector<ArchiveEntry>& entries) {
    if (!zip.open(path, ZIP_CHECKCONS | ZIP_RDONLY))
        return WorkResult::error(
            QStringLiteral("バックアップファイルを開けません（%1）。").arg(zip.errorString()));
    return readEntries(zip.get(), entries);
}

WorkResult checkDatabase(const QString& path) {
    SqliteConnection db(path);
    if (!db.opened())
        return WorkResult::error(db.errorText());
    SqliteStatement check(db, QStringLiteral("PRAGMA integrity_check"));
    if (!check.prepared())
        return WorkResult::error(db.errorText());
    QStringList findings;
    int rc;
    while ((rc = sqlite3_step(check.get())) == SQLITE_ROW)
        findings << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(check.get(), 0)));
    if (rc != SQLITE_DONE)
        return WorkResult::error(db.errorText());
    if (findings != QStringList{QStringLiteral("ok")})
        return WorkResult::error(findings.mid(0, 5).join(QLatin1Char('\n')));
    return WorkResult::done();
}
} // namespace

namespace RegisterRestore {

QString refusalOf(const QString& name, quint32 unixMode) {
    if (name.isEmpty() || name == QLatin1String("/"))
        return QStringLiteral("名前がありません");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("名前に「\\」があります");
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("絶対パスです");
    // "C:x" and "C:/x" name a drive on Windows; a ":" elsewhere names a second stream of a file.
    if (name.contains(QLatin1Char(':')))
        return QStringLiteral("ドライブ名または「:」があります");
    const QString path = name.endsWith(QLatin1Char('/')) ? name.chopped(1) : name;
    for (const QString& step : path.split(QLatin1Char('/'))) {
        if (step == QLatin1String(".."))
            return QStringLiteral("「..」があります");
        if (step.isEmpty() || step == QLatin1String("."))
            return QStringLiteral("名前の区切りが正しくありません");
    }
    const quint32 type = unixMode & kTypeMask;
    if (type != 0 && type != kRegular && type != kDirectory)
        return QStringLiteral("ファイルでもフォルダーでもありません（リンクなど）");
    if (type == kDirectory && !name.endsWith(QLatin1Char('/')))
        return QStringLiteral("名前がフォルダーの形ではありません");
    return {};
}

WorkResult inspect(const QString& archivePath, const QString& targetFolder, RestorePlan& plan) {
    plan = RestorePlan();
    plan.archivePath = archivePath;
    plan.targetFolder = QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (!QFileInfo(plan.targetFolder).isDir())
        return WorkResult::error(QStringLiteral("復元先のフォルダーがありません。"));
    ZipArchive zip;
    std::vector<ArchiveEntry> entries;
    if (WorkResult r = openArchive(archivePath, zip, entries); !r.isDone())
        return r;

    QStringList databases;
    for (const ArchiveEntry& e : entries) {
        if (!e.folder && !e.name.contains(QLatin1Char('/')) &&
            e.name.endsWith(QStringLiteral(".gvb"), Qt::CaseInsensitive))
            databases << e.name;
        if (WorkResult r = checkTargetPath(plan.targetFolder, e); !r.isDone())
            return r;
        if (!e.folder && QFileInfo::exists(plan.targetFolder + QLatin1Char('/') + e.name))
            plan.existing << e.name;
    }
    if (databases.size() != 1)
        return WorkResult::error(
            QStringLiteral("このファイルはGaveloのバックアップではありません（DBファイルが%1個）。")
                .arg(databases.size()));
    plan.databaseName = databases.first();
    return WorkResult::done();
}

WorkResult extract(const RestorePlan& plan, bool overwrite, WorkerContext* ctx) {
    if (!plan.existing.isEmpty() && !overwrite)
        return WorkResult::error(QStringLiteral("復元先に同じ名前のファイルがあります。"));
    ZipArchive zip;
    std::vector<ArchiveEntry> entries;
    if (WorkResult r = openArchive(plan.archivePath, zip, entries); !r.isDone())
        return r;

    // Inside the target, so that the moves at the end stay on one file system.
    QTemporaryDir staging(plan.targetFolder + QStringLiteral("/.gavelo-restore-XXXXXX"));
    if (!staging.isValid())
        return WorkResult::error(QStringLiteral("復元先に書き込めません（%1）。").arg(staging.errorString()));
    const QDir stage(staging.path());

    zip_uint64_t total = 1;
    for (const ArchiveEntry& e : entries)
        total += e.size;
    zip_uint64_t unpacked = 0;
    std::vector<char> buffer(1 << 16);
    for (const ArchiveEntry& e : entries) {
        const QString path = stage.filePath(e.name);
        if (e.folder) {
            if (!stage.mkpath(e.name))
                return WorkResult::error(
                    QStringLiteral("フォルダー %1 を作れません。").arg(QDir::toNativeSeparators(e.name)));
            continue;
        }
        if (!stage.mkpath(QFileInfo(e.name).path()))
            return WorkResult::error(QStringLiteral("フォルダー %1 を作れません。")
                                         .arg(QDir::toNativeSeparators(QFileInfo(e.name).path())));
        ZipEntryFile in(zip.get(), e.index);
        if (!in.get())
            return WorkResult::error(
                QStringLiteral("%1 を読めません（%2）。").arg(e.name, zip.errorString()));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly))
            return WorkResult::error(
                QStringLiteral("%1 を書き出せません（%2）。").arg(e.name, out.errorString()));
        zip_int64_t n;
        while ((n = zip_fread(in.get(), buffer.data(), buffer.size())) > 0) {
            if (cancelled(ctx))
                return WorkResult::cancelled();
            if (out.write(buffer.data(), n) != n)
                return WorkResult::error(
                    QStringLiteral("%1 を書き出せません（%2）。").arg(e.name, out.errorString()));
            unpacked += zip_uint64_t(n);
            if (ctx)
                ctx->reportProgress(int(kUnpackShare * unpacked / total));
        }
        if (n < 0)
            return WorkResult::error(QStringLiteral("%1 を読めません（%2）。")
                                         .arg(e.name, QString::fromUtf8(zip_file_strerror(in.get()))));
        if (!out.flush())
            return WorkResult::error(
                QStringLiteral("%1 を書き出せません（%2）。").arg(e.name, out.errorString()));
    }

    if (WorkResult r = checkDatabase(stage.filePath(plan.databaseName)); !r.isDone())
        return WorkResult::error(QStringLiteral("復元したDBファイルが壊れています。\n") + r.message);
    if (ctx)
        ctx->reportProgress(kUnpackShare + kCheckShare);
    if (cancelled(ctx))
        return WorkResult::cancelled();

    // What the user allowed to be replaced is all that may be: a file that turned up meanwhile
    // stops the restore before anything is moved.
    const QDir target(plan.targetFolder);
    for (const ArchiveEntry& e : entries)
        if (!e.folder && target.exists(e.name) && !plan.existing.contains(e.name))
            return WorkResult::error(
                QStringLiteral("復元先に %1 が新しくできています。").arg(QDir::toNativeSeparators(e.name)));
    for (const ArchiveEntry& e : entries) {
        const QString parent = e.folder ? e.name : QFileInfo(e.name).path();
        if (!target.mkpath(parent))
            return WorkResult::error(QStringLiteral("フォルダー %1 を作れません。").arg(parent));
        if (e.folder)
            continue;
        QString error;
        if (!replaceFile(stage.filePath(e.name), target.filePath(e.name), error))
            return WorkResult::error(
                QStringLiteral("%1 を置けません（%2）。").arg(QDir::toNativeSeparators(e.name), error));
    }
    if (ctx)
        ctx->reportProgress(1000);
    return WorkResult::done();
}

QString restoredDatabasePath(const RestorePlan& plan) {
    return QDir(plan.targetFolder).filePath(plan.databaseName);
}

} // namespace RegisterRestore
