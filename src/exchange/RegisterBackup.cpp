#include "RegisterBackup.h"

#include "FileReplace.h"
#include "SqliteHandle.h"
#include "Work.h"
#include "ZipArchive.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <vector>

namespace {
// The database copy and the archive take these shares of the progress; checking the rest.
constexpr int kCopyShare = 100;
constexpr int kWriteShare = 700;
constexpr int kPagesPerStep = 256;
// How long the copy waits for a writer's lock in all.
constexpr int kBusyWaitMs = 10000;

// Removes a file of this backup's own when the backup ends without having renamed it.
class OwnFile {
public:
    explicit OwnFile(QString path) : path_(std::move(path)) { QFile::remove(path_); }
    ~OwnFile() {
        QFile::remove(path_);
        QFile::remove(path_ + QStringLiteral("-journal"));
    }
    OwnFile(const OwnFile&) = delete;
    OwnFile& operator=(const OwnFile&) = delete;
    const QString& path() const { return path_; }

private:
    QString path_;
};

class OnlineBackup {
public:
    OnlineBackup(sqlite3* to, sqlite3* from) : backup_(sqlite3_backup_init(to, "main", from, "main")) {}
    ~OnlineBackup() { finish(); }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;
    sqlite3_backup* get() const { return backup_; }
    int finish() {
        const int rc = backup_ ? sqlite3_backup_finish(backup_) : SQLITE_OK;
        backup_ = nullptr;
        return rc;
    }

private:
    sqlite3_backup* backup_;
};

void report(WorkerContext* ctx, int value) {
    if (ctx)
        ctx->reportProgress(value);
}

bool cancelled(WorkerContext* ctx) {
    return ctx && ctx->cancellationPending();
}

// Copies the database page by page. A write of another connection in between makes the
// library start over; the copy then finishes in one step, so that a busy register cannot keep
// it from ending.
WorkResult copyDatabase(const QString& dbPath, const QString& copyPath, WorkerContext* ctx) {
    SqliteConnection from(dbPath);
    if (!from.opened())
        return WorkResult::error(QStringLiteral("DBファイルを開けません（%1）。").arg(from.errorText()));
    SqliteConnection to(copyPath);
    if (!to.opened())
        return WorkResult::error(QStringLiteral("DBファイルの写しを作れません（%1）。").arg(to.errorText()));
    OnlineBackup backup(to.get(), from.get());
    if (!backup.get())
        return WorkResult::error(QStringLiteral("DBファイルの写しを作れません（%1）。").arg(to.errorText()));

    int rc;
    int lastRemaining = -1;
    bool inOneStep = false;
    int waited = 0;
    do {
        if (cancelled(ctx))
            return WorkResult::cancelled();
        rc = sqlite3_backup_step(backup.get(), inOneStep ? -1 : kPagesPerStep);
        const int remaining = sqlite3_backup_remaining(backup.get());
        const int pages = std::max(1, sqlite3_backup_pagecount(backup.get()));
        if (rc == SQLITE_OK && lastRemaining >= 0 && remaining > lastRemaining)
            inOneStep = true;
        lastRemaining = remaining;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (waited >= kBusyWaitMs)
                break;
            sqlite3_sleep(20);
            waited += 20;
        }
        report(ctx, kCopyShare * (pages - remaining) / pages);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    if (rc != SQLITE_DONE) {
        const QString reason = to.errorText();
        return WorkResult::error(QStringLiteral("DBファイルの写しを作れません（%1）。").arg(reason));
    }
    if (const int end = backup.finish(); end != SQLITE_OK)
        return WorkResult::error(QStringLiteral("DBファイルの写しを作れません（%1）。").arg(to.errorText()));
    return WorkResult::done();
}

struct Entry {
    QString name;   // in the archive, "/" between folders; a folder's ends in "/"
    QString source; // the file it is read from; empty for a folder
};

// The image folder's folders and files, folders first within each folder, in name order.
std::vector<Entry> imageEntries(const QString& dbPath) {
    std::vector<Entry> entries;
    const std::optional<QString> folder = Work::getFileDir(dbPath);
    if (!folder || !QFileInfo(*folder).isDir())
        return entries;
    const QDir dir(*folder);
    const QString prefix = QFileInfo(*folder).fileName() + QLatin1Char('/');
    entries.push_back({prefix, {}});
    QDirIterator it(*folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        const QString name = prefix + dir.relativeFilePath(path);
        if (info.isDir() && !info.isSymLink())
            entries.push_back({name + QLatin1Char('/'), {}});
        else if (info.isFile())
            entries.push_back({name, path});
    }
    std::sort(entries.begin() + 1, entries.end(),
              [](const Entry& a, const Entry& b) { return a.name < b.name; });
    return entries;
}

int progressCallbackShare(double fraction) {
    return kCopyShare + int(fraction * kWriteShare);
}

void onProgress(zip_t*, double fraction, void* context) {
    report(static_cast<WorkerContext*>(context), progressCallbackShare(fraction));
}

int onCancel(zip_t*, void* context) {
    return cancelled(static_cast<WorkerContext*>(context)) ? 1 : 0;
}

WorkResult writeArchive(const QString& path, const QString& dbName, const QString& dbCopy,
                        const std::vector<Entry>& images, WorkerContext* ctx) {
    ZipArchive zip;
    if (!zip.open(path, ZIP_CREATE | ZIP_TRUNCATE))
        return WorkResult::error(
            QStringLiteral("バックアップファイルを作成できません（%1）。").arg(zip.errorString()));

    auto addFile = [&](const QString& name, const QString& source, bool store) -> bool {
        zip_source_t* src = zip_source_file(zip.get(), ZipArchive::libraryPath(source).constData(), 0, -1);
        if (!src)
            return false;
        const zip_int64_t index = zip_file_add(zip.get(), name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        // Pictures are compressed already; storing them saves the time and loses nothing. The
        // database's text shrinks well at the fastest level already, several times faster
        // than the default one.
        return zip_set_file_compression(zip.get(), zip_uint64_t(index), store ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                        store ? 0 : 1) == 0;
    };
    if (!addFile(dbName, dbCopy, false))
        return WorkResult::error(
            QStringLiteral("バックアップファイルを作成できません（%1）。").arg(zip.errorString()));
    for (const Entry& e : images) {
        const bool added = e.source.isEmpty()
                               ? zip_dir_add(zip.get(), e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0
                               : addFile(e.name, e.source, true);
        if (!added)
            return WorkResult::error(QStringLiteral("%1 をバックアップに加えられません（%2）。")
                                         .arg(e.source.isEmpty() ? e.name : e.source, zip.errorString()));
    }
    if (ctx) {
        zip_register_progress_callback_with_state(zip.get(), 0.001, onProgress, nullptr, ctx);
        zip_register_cancel_callback_with_state(zip.get(), onCancel, nullptr, ctx);
    }
    if (!zip.close()) {
        if (zip.errorCode() == ZIP_ER_CANCELLED || cancelled(ctx))
            return WorkResult::cancelled();
        return WorkResult::error(
            QStringLiteral("バックアップファイルに書き込めません（%1）。").arg(zip.errorString()));
    }
    return WorkResult::done();
}

// Reads every entry back, so that the library checks each one's checksum.
WorkResult verifyArchive(const QString& path, zip_int64_t expectedEntries, WorkerContext* ctx) {
    const auto failed = [](const QString& reason) {
        return WorkResult::error(
            QStringLiteral("作成したバックアップファイルを確かめられません（%1）。").arg(reason));
    };
    ZipArchive zip;
    if (!zip.open(path, ZIP_CHECKCONS | ZIP_RDONLY))
        return failed(zip.errorString());
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count != expectedEntries)
        return failed(QStringLiteral("項目の数が合いません"));
    std::vector<char> buffer(1 << 16);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (cancelled(ctx))
            return WorkResult::cancelled();
        ZipEntryFile file(zip.get(), zip_uint64_t(i));
        if (!file.get())
            return failed(zip.errorString());
        zip_int64_t n;
        while ((n = zip_fread(file.get(), buffer.data(), buffer.size())) > 0) {
        }
        if (n < 0)
            return failed(QString::fromUtf8(zip_file_strerror(file.get())));
        report(ctx, kCopyShare + kWriteShare + int((1000 - kCopyShare - kWriteShare) * (i + 1) / count));
    }
    return WorkResult::done();
}
} // namespace

namespace RegisterBackup {

QString proposedArchivePath(const QString& dbPath, const QDate& day) {
    const QFileInfo db(dbPath);
    return db.dir().filePath(db.completeBaseName() + QLatin1Char('_') +
                             day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip"));
}

WorkResult write(const QString& dbPath, const QString& archivePath, WorkerContext* ctx) {
    if (!QFileInfo(dbPath).isFile())
        return WorkResult::error(QStringLiteral("DBファイルが見つかりません。"));
    if (QFileInfo(archivePath).isDir())
        return WorkResult::error(QStringLiteral("同じ名前のフォルダーがあります。"));
    // An archive inside the image folder would be packed into itself.
    if (const std::optional<QString> images = Work::getFileDir(dbPath)) {
        const QString folder = QDir::cleanPath(QFileInfo(*images).absoluteFilePath()) + QLatin1Char('/');
        if (QDir::cleanPath(QFileInfo(archivePath).absoluteFilePath()).startsWith(folder))
            return WorkResult::error(
                QStringLiteral("バックアップファイルは画像フォルダーの外に保存してください。"));
    }
    // Both beside the archive: the rename at the end stays on one file system.
    const OwnFile dbCopy(archivePath + QStringLiteral(".db.part"));
    const OwnFile part(archivePath + QStringLiteral(".part"));

    if (WorkResult r = copyDatabase(dbPath, dbCopy.path(), ctx); !r.isDone())
        return r;
    const std::vector<Entry> images = imageEntries(dbPath);
    if (WorkResult r = writeArchive(part.path(), QFileInfo(dbPath).fileName(), dbCopy.path(), images, ctx);
        !r.isDone())
        return r;
    if (WorkResult r = verifyArchive(part.path(), zip_int64_t(images.size()) + 1, ctx); !r.isDone())
        return r;
    if (cancelled(ctx))
        return WorkResult::cancelled();
    QString error;
    if (!replaceFile(part.path(), archivePath, error))
        return WorkResult::error(QStringLiteral("バックアップファイルを保存できません（%1）。").arg(error));
    return WorkResult::done();
}

} // namespace RegisterBackup
