#include "exchange/RegisterBackup.h"

#include "exchange/FileReplace.h"
#include "exchange/ParallelDeflate.h"
#include "exchange/RegisterRestore.h"
#include "exchange/WriteFailure.h"
#include "exchange/ZipArchive.h"
#include "pictures/DeletedPictures.h"
#include "platform/FileSync.h"
#include "platform/Work.h"
#include "store/RegisterAccess.h"
#include "store/RegisterCopy.h"
#include "store/RegisterFileCheck.h"
#include "store/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
// The database copy and the archive take these shares of the progress; checking the rest.
constexpr int kCopyShare = 100;
constexpr int kWriteShare = 850;
// The database's text shrinks well at the fastest level already, several times faster than at
// the default one.
constexpr int kDatabaseLevel = 1;

// Removes a file of this backup's own when the backup ends without having renamed it.
class OwnFile {
public:
    explicit OwnFile(QString path) : path_(std::move(path)) {}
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

void report(WorkerContext* ctx, int value) {
    if (ctx)
        ctx->reportProgress(value);
}

bool cancelled(WorkerContext* ctx) {
    return ctx && ctx->cancellationPending();
}

// Copies the database beside the archive (see copyRegister).
WorkResult copyDatabase(const QString& dbPath, const QString& copyPath, const QString& shownAs,
                        WorkerContext* ctx) {
    // The copy would have to play the journal back into a file it may not write: the register
    // is the one to blame, not the archive.
    if (hasHotJournal(dbPath) && RegisterAccess::probe(dbPath) != RegisterAccess::Kind::Writable)
        return WorkResult::error(
            StoreErrors::cannotOpen(dbPath, {RegisterProblem::Kind::UnfinishedWrite, {}}));
    const RegisterCopyEnd end = copyRegister(
        dbPath, copyPath, [ctx] { return cancelled(ctx); },
        [ctx](int copied, int pages) { report(ctx, kCopyShare * copied / pages); });
    switch (end.kind) {
    case RegisterCopyEnd::Kind::Done:
        break;
    case RegisterCopyEnd::Kind::Cancelled:
        return WorkResult::cancelled();
    case RegisterCopyEnd::Kind::SourceUnopened:
        return WorkResult::error(QStringLiteral("DBファイルを開けません。\n%1").arg(end.technical));
    case RegisterCopyEnd::Kind::CopyFailed:
        // A failed copy is a failed write beside the archive, where the copy is made.
        return WorkResult::error(WriteFailure::message(shownAs, end.technical, QFileInfo(dbPath).size()));
    }
    return WorkResult::done();
}

// The bytes of all the files going into the archive, and how many have been read, for the
// progress: the library's own counts the compressed bytes of a deflated entry.
struct ArchiveProgress {
    WorkerContext* ctx = nullptr;
    quint64 total = 1;
    quint64 read = 0;
    int last = -1;

    void add(quint64 bytes) {
        read += bytes;
        const int value =
            kCopyShare + int(double(kWriteShare) * double(std::min(read, total)) / double(total));
        if (value != last)
            report(ctx, last = value);
    }
};

// A file read into the archive, its checksum and size taken as it is read. The database copy
// comes deflated on several threads (the library then writes it as it comes); the pictures come
// as they are, and the library stores them.
struct ReadFile {
    QString path;
    QFile file;
    std::unique_ptr<ParallelDeflate> deflated;
    ArchiveProgress* progress = nullptr;
    zip_error_t error{};
    uLong crc = 0;
    quint64 size = 0;
    bool complete = false;
    explicit ReadFile(QString p, bool deflate = false) : path(std::move(p)) {
        zip_error_init(&error);
        if (deflate)
            deflated = std::make_unique<ParallelDeflate>(path, kDatabaseLevel);
    }
    ~ReadFile() { zip_error_fini(&error); }
};

zip_int64_t readDeflated(ReadFile* f, void* data, zip_uint64_t length) {
    const quint64 before = f->deflated->size();
    const qint64 n =
        f->deflated->read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(length, 1u << 30)));
    if (n < 0) {
        zip_error_set(&f->error, ZIP_ER_READ, 0);
        return -1;
    }
    if (f->progress)
        f->progress->add(f->deflated->size() - before);
    if (n == 0) {
        f->crc = f->deflated->crc();
        f->size = f->deflated->size();
        f->complete = true;
    }
    return n;
}

zip_int64_t readFileSource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* f = static_cast<ReadFile*>(state);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        f->crc = crc32(0, nullptr, 0);
        f->size = 0;
        f->complete = false;
        if (f->deflated ? !f->deflated->open()
                        : !(f->file.setFileName(f->path), f->file.open(QIODevice::ReadOnly))) {
            zip_error_set(&f->error, ZIP_ER_OPEN, 0);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_READ: {
        if (f->progress && cancelled(f->progress->ctx)) {
            zip_error_set(&f->error, ZIP_ER_CANCELLED, 0);
            return -1;
        }
        if (f->deflated)
            return readDeflated(f, data, length);
        const qint64 n =
            f->file.read(static_cast<char*>(data), qint64(std::min<zip_uint64_t>(length, 1u << 30)));
        if (n < 0) {
            zip_error_set(&f->error, ZIP_ER_READ, 0);
            return -1;
        }
        f->crc = crc32(f->crc, static_cast<const Bytef*>(data), uInt(n));
        f->size += quint64(n);
        f->complete = n == 0;
        if (f->progress)
            f->progress->add(quint64(n));
        return n;
    }
    case ZIP_SOURCE_CLOSE:
        if (f->deflated)
            f->deflated->close();
        f->file.close();
        return 0;
    case ZIP_SOURCE_STAT: {
        if (length < sizeof(zip_stat_t))
            return -1;
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        const QFileInfo info(f->path);
        st->size = zip_uint64_t(info.size());
        st->mtime = time_t(info.lastModified().toSecsSinceEpoch());
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        if (f->deflated) {
            // Compressed already: the library copies the stream, and takes the checksum and
            // size from here once it has read it all.
            st->comp_method = ZIP_CM_DEFLATE;
            st->valid |= ZIP_STAT_COMP_METHOD;
            if (f->complete) {
                st->size = f->size;
                st->crc = zip_uint32_t(f->crc);
                st->valid |= ZIP_STAT_CRC;
            }
        }
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&f->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the backup owns it
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
        zip_error_set(&f->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

struct Entry {
    QString name;                     // in the archive, "/" between folders; a folder's ends in "/"
    std::unique_ptr<ReadFile> source; // none for a folder
};

// The image folder's folders and files below folder, in name order, a folder before what it
// holds. Links (and junctions) are neither followed nor stored, nor is anything that is no
// plain file or folder: they go to skipped.
// A name holding a control character goes to unnamable: no restore would unpack it.
void listFolder(const QString& folder, const QString& prefix, std::vector<Entry>& entries,
                QStringList& skipped, QStringList& unnamable) {
    const QFileInfoList infos = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& info : infos) {
        const QString name = prefix + info.fileName();
        if (RegisterRestore::hasControlCharacter(info.fileName())) {
            unnamable << name;
        } else if (info.isSymLink() || info.isJunction()) {
            skipped << name;
        } else if (info.isDir()) {
            entries.push_back({name + QLatin1Char('/'), nullptr});
            listFolder(info.filePath(), name + QLatin1Char('/'), entries, skipped, unnamable);
        } else if (info.isFile()) {
            entries.push_back({name, std::make_unique<ReadFile>(info.filePath())});
        } else {
            skipped << name;
        }
    }
}

std::vector<Entry> imageEntries(const QString& dbPath, QStringList& skipped, QStringList& unnamable,
                                bool withDeleted) {
    std::vector<Entry> entries;
    const std::optional<QString> folder = Work::getFileDir(dbPath);
    if (!folder || !QFileInfo(*folder).isDir())
        return entries;
    const QString prefix = QFileInfo(*folder).fileName() + QLatin1Char('/');
    entries.push_back({prefix, nullptr});
    listFolder(*folder, prefix, entries, skipped, unnamable);
    if (!withDeleted) {
        // The folder's 削除済み and all it holds: the pictures of deleted rows.
        const QString deleted = prefix + DeletedPictures::folderName() + QLatin1Char('/');
        const auto inDeleted = [&deleted](const QString& name) { return name.startsWith(deleted); };
        std::erase_if(entries, [&inDeleted](const Entry& e) { return inDeleted(e.name); });
        skipped.removeIf(inDeleted);
        unnamable.removeIf(inDeleted);
    }
    return entries;
}

int onCancel(zip_t*, void* context) {
    return cancelled(static_cast<WorkerContext*>(context)) ? 1 : 0;
}

WorkResult writeArchive(const QString& path, const QString& shownAs, const std::vector<Entry>& entries,
                        WorkerContext* ctx) {
    ZipArchive zip;
    if (!zip.open(path, ZIP_CREATE | ZIP_TRUNCATE))
        return WorkResult::error(WriteFailure::message(shownAs, zip.errorString()));

    ArchiveProgress progress{ctx};
    auto addFile = [&](const Entry& e) -> bool {
        zip_source_t* src = zip_source_function(zip.get(), readFileSource, e.source.get());
        if (!src)
            return false;
        const zip_int64_t index = zip_file_add(zip.get(), e.name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(src);
            return false;
        }
        e.source->progress = &progress;
        progress.total += quint64(std::max<qint64>(0, QFileInfo(e.source->path).size()));
        // The database comes deflated already. Pictures are compressed already; storing them
        // saves the time and loses nothing.
        return e.source->deflated ||
               zip_set_file_compression(zip.get(), zip_uint64_t(index), ZIP_CM_STORE, 0) == 0;
    };
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        const bool added = e.source
                               ? addFile(e)
                               : zip_dir_add(zip.get(), e.name.toUtf8().constData(), ZIP_FL_ENC_UTF_8) >= 0;
        if (!added)
            return WorkResult::error(
                QStringLiteral("%1 をバックアップに加えられません。\n%2")
                    .arg(e.source ? QDir::toNativeSeparators(e.source->path) : e.name, zip.errorString()));
    }
    if (ctx)
        zip_register_cancel_callback_with_state(zip.get(), onCancel, nullptr, ctx);
    if (!zip.close()) {
        if (zip.errorCode() == ZIP_ER_CANCELLED || cancelled(ctx))
            return WorkResult::cancelled();
        if (zip.errorCode() == ZIP_ER_OPEN || zip.errorCode() == ZIP_ER_READ)
            return WorkResult::error(
                QStringLiteral("バックアップするファイルを読めません。\n%1").arg(zip.errorString()));
        return WorkResult::error(WriteFailure::message(shownAs, zip.errorString()));
    }
    return WorkResult::done();
}

// The written archive's list, read back with the library's consistency checks, must name every
// entry in order with the size and checksum taken while the file was read: no entry is
// inflated again.
WorkResult checkArchive(const QString& path, const std::vector<Entry>& entries, WorkerContext* ctx) {
    const auto failed = [](const QString& reason) {
        return WorkResult::error(
            QStringLiteral(
                "作成したバックアップファイルが正しく書かれていません。もう一度作成してください。\n%1")
                .arg(reason));
    };
    ZipArchive zip;
    if (!zip.open(path, ZIP_CHECKCONS | ZIP_RDONLY))
        return failed(zip.errorString());
    if (zip_get_num_entries(zip.get(), 0) != zip_int64_t(entries.size()))
        return failed(QStringLiteral("項目の数が合いません"));
    for (size_t i = 0; i < entries.size(); ++i) {
        const Entry& e = entries[i];
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), i, 0, &st) != 0)
            return failed(zip.errorString());
        if (!(st.valid & ZIP_STAT_NAME) || QString::fromUtf8(st.name) != e.name)
            return failed(QStringLiteral("%1 の名前が合いません").arg(e.name));
        if (e.source && (!(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_CRC) ||
                         st.size != e.source->size || st.crc != e.source->crc))
            return failed(QStringLiteral("%1 の大きさかチェックサムが合いません").arg(e.name));
        if (i % 256 == 0) {
            if (cancelled(ctx))
                return WorkResult::cancelled();
            report(ctx,
                   kCopyShare + kWriteShare + int((1000 - kCopyShare - kWriteShare) * i / entries.size()));
        }
    }
    report(ctx, 1000);
    return WorkResult::done();
}

} // namespace

namespace RegisterBackup {

QString proposedArchivePath(const QString& dbPath, const QDate& day) {
    const QFileInfo db(dbPath);
    return db.dir().filePath(db.completeBaseName() + QLatin1Char('_') +
                             day.toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip"));
}

QStringList leftoversOf(const QString& archivePath) {
    const QFileInfo archive(archivePath);
    const QString part = archive.fileName() + QStringLiteral(".part");
    QStringList found;
    for (const QString& name : {part, archive.fileName() + QStringLiteral(".db.part"),
                                archive.fileName() + QStringLiteral(".db.part-journal")})
        if (QFileInfo::exists(archive.dir().filePath(name)))
            found << archive.dir().filePath(name);
    // The zip library writes the part under a name of its own first: "<part>.XXXXXX", on
    // Windows "<part>.xxxxxxxx".
    const auto libraryTemporary = [](QStringView suffix) {
        return suffix.size() >= 6 && suffix.size() <= 8 &&
               std::all_of(suffix.begin(), suffix.end(),
                           [](QChar c) { return c.unicode() < 128 && c.isLetterOrNumber(); });
    };
    // Compared by hand: a name filter is a regular expression, and one made on a worker thread
    // kept the Windows build from ending (seen under wine).
    for (const QString& name : archive.dir().entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(part + QLatin1Char('.')) &&
            libraryTemporary(QStringView(name).mid(part.size() + 1)))
            found << archive.dir().filePath(name);
    return found;
}

WorkResult write(const QString& dbPath, const QString& archivePath, WorkerContext* ctx, Report* report,
                 bool withDeleted) {
    // The register where it really is: the names inside the archive come from this path.
    const QString db = QFileInfo(dbPath).canonicalFilePath();
    if (db.isEmpty() || !QFileInfo(db).isFile())
        return WorkResult::error(
            QStringLiteral("DBファイル %1 が見つかりません。開き直してからもう一度実行してください。")
                .arg(QDir::toNativeSeparators(dbPath)));
    const QString archive = QFileInfo(archivePath).absoluteFilePath();
    if (QFileInfo(archive).isDir())
        return WorkResult::error(
            QStringLiteral("同じ名前のフォルダーがあります。別の名前を選んでください。"));
    // An archive inside the image folder would be packed into itself.
    if (const std::optional<QString> images = Work::getFileDir(db)) {
        const QFileInfo folder(*images);
        const QString inside =
            (folder.exists() ? folder.canonicalFilePath() : QDir::cleanPath(*images)) + QLatin1Char('/');
        const QString where = QFileInfo(QFileInfo(archive).absolutePath()).canonicalFilePath() +
                              QLatin1Char('/') + QFileInfo(archive).fileName();
        if (where.startsWith(inside))
            return WorkResult::error(
                QStringLiteral("バックアップファイルは画像フォルダーの外に保存してください。"));
    }
    for (const QString& leftover : leftoversOf(archive))
        QFile::remove(leftover);
    // Both beside the archive: the rename at the end stays on one file system.
    const OwnFile dbCopy(archive + QStringLiteral(".db.part"));
    const OwnFile part(archive + QStringLiteral(".part"));

    if (WorkResult r = copyDatabase(db, dbCopy.path(), archive, ctx); !r.isDone())
        return r;
    QStringList skipped;
    std::vector<Entry> entries;
    entries.push_back({QFileInfo(db).fileName(), std::make_unique<ReadFile>(dbCopy.path(), true)});
    QStringList unnamable;
    if (RegisterRestore::hasControlCharacter(QFileInfo(db).fileName()))
        unnamable << QFileInfo(db).fileName();
    for (Entry& e : imageEntries(db, skipped, unnamable, withDeleted))
        entries.push_back(std::move(e));
    // Refused rather than left out: the user renames the file and has all of the register in
    // the backup.
    if (!unnamable.isEmpty()) {
        QStringList shown;
        for (const QString& name : std::as_const(unnamable))
            shown << QDir::toNativeSeparators(RegisterRestore::shownName(name));
        return WorkResult::error(
            QStringLiteral(
                "次のファイルの名前に制御文字（タブ、改行など）があるため、バックアップできません。"
                "名前を変えてからもう一度実行してください。\n") +
            shown.mid(0, 10).join(QLatin1Char('\n')) +
            (shown.size() > 10 ? QStringLiteral("\nほか %1 個").arg(shown.size() - 10) : QString()));
    }
    if (WorkResult r = writeArchive(part.path(), archive, entries, ctx); !r.isDone())
        return r;
    if (WorkResult r = checkArchive(part.path(), entries, ctx); !r.isDone())
        return r;
    if (cancelled(ctx))
        return WorkResult::cancelled();
    if (!FileSync::syncFile(part.path()))
        return WorkResult::error(WriteFailure::message(archive, {}));
    QString error;
    if (!replaceFile(part.path(), archive, error))
        return WorkResult::error(WriteFailure::message(archive, error));
    FileSync::syncFolder(QFileInfo(archive).absolutePath());
    if (report)
        report->skipped = skipped;
    return WorkResult::done();
}

} // namespace RegisterBackup
