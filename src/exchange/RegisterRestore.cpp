#include "exchange/RegisterRestore.h"

#include "exchange/RestoreStaging.h"
#include "exchange/WriteFailure.h"
#include "exchange/ZipArchive.h"
#include "platform/FileSync.h"
#include "store/RegisterFileCheck.h"
#include "store/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <limits>
#include <vector>

namespace {
// The file type bits of a Unix mode, in octal. A mode of 0100644 masked with 0170000 leaves
// 0100000, a regular file; a symbolic link's 0120777 leaves 0120000, which matches neither type
// accepted here.
constexpr quint32 kTypeMask = 0170000;
constexpr quint32 kRegular = 0100000;
constexpr quint32 kDirectory = 0040000;
// The extract's share of the progress: checking the list again, then unpacking; the moves
// take the rest.
constexpr int kListShare = 50;
// The mark reached when unpacking ends, not its length: unpacking runs from 50 to 900 and so takes
// 850 thousandths.
constexpr int kUnpackShare = 900;
// Progress while reading the list, every so many entries.
constexpr zip_int64_t kEntriesPerReport = 1024;

// The files SQLite keeps beside a database while it writes it.
const QStringList kJournalSuffixes{QStringLiteral("-journal"), QStringLiteral("-wal"),
                                   QStringLiteral("-shm")};

// Without a context the work can't be cancelled, so a null ctx counts as "go on".
bool cancelled(WorkerContext* ctx) {
    return ctx && ctx->cancellationPending();
}

void report(WorkerContext* ctx, int value) {
    if (ctx)
        ctx->reportProgress(value);
}

// One entry of the archive's list, as readList() accepted it. The index is the entry's place in
// the archive and is what unpack() opens it by.
struct ArchiveEntry {
    zip_uint64_t index = 0;
    QString name; // without a folder's trailing "/"
    bool folder = false;
    // The size the list claims. It is 0 when the list gives none, and unpack() then refuses the
    // entry as soon as it yields a byte.
    zip_uint64_t size = 0;
};

// What the list of an archive holds, checked against its target.
struct CheckedList {
    std::vector<ArchiveEntry> entries;
    QString databaseName;
    // Files already in the target that the restore would replace or remove, by their names
    // relative to it, including journal files of the database there.
    QStringList existing;
    quint64 unpackedBytes = 0;
};

WorkResult refused(const QString& name, const QString& why) {
    return WorkResult::error(QStringLiteral("このバックアップファイルは復元できません。別のバックアップファイ"
                                            "ルを選んでください。\n項目「%1」: %2")
                                 .arg(RegisterRestore::shownName(name), why));
}

// Only a name at the top of the archive counts: "2015.gvb" is a database, "2015/copy.gvb" is an
// ordinary file of the image folder.
bool isDatabaseName(const QString& name) {
    return !name.contains(QLatin1Char('/')) && name.endsWith(QStringLiteral(".gvb"), Qt::CaseInsensitive);
}

// Matches the journal of any top-level .gvb name, not just of the database being restored:
// "2014.gvb-wal" is caught even beside "2015.gvb".
bool isJournalName(const QString& name) {
    if (name.contains(QLatin1Char('/')))
        return false;
    for (const QString& suffix : kJournalSuffixes)
        if (name.endsWith(QStringLiteral(".gvb") + suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

// Names that differ only in case name one file where the file system ignores case.
QString sameFileKey(const QString& name) {
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
    // The key is for comparing only: "2015/A.jpg" and "2015/a.jpg" get the same one here and so
    // count as duplicates. Messages and paths keep the name as the archive spells it.
    return name.toCaseFolded();
#else
    return name;
#endif
}

// Fails when a folder on the way to name in the target is a link (which could lead out of it)
// or the place of a file is taken by a folder. Folders found sound are remembered, so that an
// archive of many entries in one folder asks about it once.
WorkResult checkTargetPath(const QString& target, const ArchiveEntry& e, QSet<QString>& soundFolders) {
    // For "2015/a.jpg" the loop looks at "2015" and then at "2015/a.jpg", so a link is found at
    // whichever level it stands.
    const QStringList steps = e.name.split(QLatin1Char('/'));
    QString relative;
    for (qsizetype k = 0; k < steps.size(); ++k) {
        relative += (k ? QStringLiteral("/") : QString()) + steps.at(k);
        const bool last = k + 1 == steps.size();
        // The last step is looked at even when it is remembered as a folder, since a file of that
        // name must still be refused.
        if (!last && soundFolders.contains(relative))
            continue;
        const QString path = target + QLatin1Char('/') + relative;
        const QFileInfo info(path);
        // Asked before exists(), which follows links and is false for one whose target is gone.
        if (info.isSymLink() || info.isJunction())
            return refused(e.name,
                           QStringLiteral("復元先の %1 がリンクです").arg(QDir::toNativeSeparators(path)));
        // A plain file is in the way only where a folder is needed. Where the entry is a file too,
        // it passes here and readList() puts it among the existing ones.
        if (info.exists() && !info.isDir() && (!last || e.folder))
            return refused(
                e.name,
                QStringLiteral("復元先の %1 はフォルダーではありません").arg(QDir::toNativeSeparators(path)));
        if (last && !e.folder && info.isDir())
            return refused(e.name, QStringLiteral("復元先に同じ名前のフォルダーがあります"));
        // A folder that doesn't exist yet is remembered as well: nothing is there that could be a
        // link.
        if (!last || e.folder)
            soundFolders.insert(relative);
    }
    return WorkResult::done();
}

// Deflate turns a run of one byte into at most about 1,032 times its compressed size; a
// little more allows for the smallest entries.
constexpr quint64 kMostDeflateRatio = 1032;
constexpr quint64 kDeflateSlack = 64 * 1024;

quint64 archiveSize(const QString& path) {
    return quint64(std::max<qint64>(QFileInfo(path).size(), 0));
}

// Why the sizes the list gives an entry cannot be true, empty when they can: more compressed
// bytes than the archive holds, a stored entry whose sizes differ, a deflated one said to
// unpack to more than deflate can make of its bytes. Such a list would pass the room check
// and then fill the disk.
QString dishonestSize(const zip_stat_t& st, quint64 archiveBytes) {
    const QString unfit =
        QStringLiteral("一覧にある展開後の大きさ（%1 バイト）が、圧縮された大きさ（%2 バイト）"
                       "と合いません。壊れているか、作り替えられたファイルです")
            .arg(st.size)
            .arg(st.comp_size);
    if (st.comp_size > archiveBytes)
        return unfit;
    if (st.comp_method == ZIP_CM_STORE && st.size != st.comp_size)
        return unfit;
    if (st.comp_method == ZIP_CM_DEFLATE && st.size > st.comp_size * kMostDeflateRatio + kDeflateSlack)
        return unfit;
    return {};
}

// Reads the archive's list: every entry is checked by itself, against the others and against
// the target. Progress runs from base to base + span.
WorkResult readList(zip_t* zip, quint64 archiveSize, const QString& target, WorkerContext* ctx, int base,
                    int span, CheckedList& list) {
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    if (count > RegisterRestore::kMaxEntries)
        return WorkResult::error(QStringLiteral("このバックアップファイルは復元できません。別のバックアップフ"
                                                "ァイルを選んでください。\n項目が %1 個あり、"
                                                "Gaveloのバックアップが持つ数（%2 個まで）を超えています。")
                                     .arg(count)
                                     .arg(RegisterRestore::kMaxEntries));
    list.entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    QSet<QString> names;
    QSet<QString> soundFolders;
    QStringList databases;
    for (zip_int64_t i = 0; i < count; ++i) {
        if (i % kEntriesPerReport == 0) {
            if (cancelled(ctx))
                return WorkResult::cancelled();
            report(ctx, base + int(span * i / count));
        }
        const char* raw = zip_get_name(zip, zip_uint64_t(i), 0);
        if (!raw)
            return WorkResult::error(QStringLiteral("バックアップファイルを読めません。\n") +
                                     QString::fromUtf8(zip_strerror(zip)));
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
            return WorkResult::error(QStringLiteral("バックアップファイルを読めません。\n") +
                                     QString::fromUtf8(zip_strerror(zip)));
        ArchiveEntry e;
        e.index = zip_uint64_t(i);
        e.folder = name.endsWith(QLatin1Char('/'));
        e.name = e.folder ? name.chopped(1) : name;
        e.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        if (!e.folder && (st.valid & ZIP_STAT_COMP_SIZE) && (st.valid & ZIP_STAT_COMP_METHOD))
            if (const QString why = dishonestSize(st, archiveSize); !why.isEmpty())
                return refused(e.name, why);
        if (isJournalName(e.name))
            return refused(e.name,
                           QStringLiteral("DBファイルの作業ファイル（-journal, -wal, -shm）です。"
                                          "新しいDBファイルに古い変更が書き戻されるため復元しません"));
        if (e.name.section(QLatin1Char('/'), 0, 0).startsWith(QStringLiteral(".gavelo-restore-")))
            return refused(e.name, QStringLiteral("復元の作業用フォルダーの名前です"));
        if (!e.folder && !e.name.contains(QLatin1Char('/')) && isDatabaseName(e.name))
            databases << e.name;
        const QString key = sameFileKey(e.name);
        if (names.contains(key))
            return refused(e.name, QStringLiteral("同じ名前の項目がほかにもあります"));
        names.insert(key);
        if (WorkResult r = checkTargetPath(target, e, soundFolders); !r.isDone())
            return r;
        if (!e.folder && QFileInfo::exists(target + QLatin1Char('/') + e.name))
            list.existing << e.name;
        // Saturated: sizes a list declares add up past any disk, never round to a small one.
        list.unpackedBytes = e.size > std::numeric_limits<quint64>::max() - list.unpackedBytes
                                 ? std::numeric_limits<quint64>::max()
                                 : list.unpackedBytes + e.size;
        list.entries.push_back(std::move(e));
    }
    if (databases.size() != 1)
        return WorkResult::error(
            QStringLiteral("このファイルはGaveloのバックアップではありません（DBファイルが%1個）。")
                .arg(databases.size()));
    list.databaseName = databases.first();
    // The journal files of the database there now go with it.
    for (const QString& suffix : kJournalSuffixes)
        if (QFileInfo::exists(target + QLatin1Char('/') + list.databaseName + suffix))
            list.existing << list.databaseName + suffix;
    report(ctx, base + span);
    return WorkResult::done();
}

WorkResult checkRoom(const QString& target, quint64 needed) {
    const QStorageInfo storage(target);
    if (storage.isValid() && storage.isReady() && quint64(storage.bytesAvailable()) < needed)
        return WorkResult::error(WriteFailure::notEnoughRoom(
            target, qint64(std::min<quint64>(needed, std::numeric_limits<qint64>::max())),
            storage.bytesAvailable()));
    return WorkResult::done();
}

// ZIP_CHECKCONS makes libzip compare the archive's list with the entries' own headers, so an
// inconsistent archive already fails at opening.
WorkResult openArchive(const QString& path, ZipArchive& zip) {
    if (!zip.open(path, ZIP_CHECKCONS | ZIP_RDONLY))
        return WorkResult::error(
            QStringLiteral("バックアップファイルを開けません。\n%1").arg(zip.errorString()));
    return WorkResult::done();
}

// Unpacks one file entry, never past the size the list gives it. Progress counts in unpacked.
WorkResult unpack(zip_t* zip, const ArchiveEntry& e, const QString& to, const QString& shownAs, quint64 total,
                  quint64& unpacked, std::vector<char>& buffer, WorkerContext* ctx) {
    // The file goes to its place in the staging area, while messages name shownAs, the place in
    // the target that the user knows.
    if (!QDir().mkpath(QFileInfo(to).path()))
        return WorkResult::error(WriteFailure::message(shownAs, {}));
    ZipEntryFile in(zip, e.index);
    if (!in.get())
        return WorkResult::error(QStringLiteral("バックアップファイルの %1 を読めません。\n%2")
                                     .arg(e.name, QString::fromUtf8(zip_strerror(zip))));
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly))
        return WorkResult::error(WriteFailure::message(shownAs, out.errorString(), qint64(e.size)));
    // For a size of 100000 and a buffer of 65536, the first read asks for 65536 bytes and the
    // second for 34465, one more than is left. An honest entry gives 34464, and the next read,
    // asking for 1, gives 0 and ends the loop.
    quint64 written = 0;
    zip_int64_t n;
    // One byte more than the list allows is enough to tell an entry that does not keep to it.
    while ((n = zip_fread(in.get(), buffer.data(),
                          std::min<zip_uint64_t>(buffer.size(), e.size - written + 1))) > 0) {
        if (cancelled(ctx))
            return WorkResult::cancelled();
        written += zip_uint64_t(n);
        // Checked before the write, so a piece that goes past the size never reaches the disk.
        if (written > e.size)
            return refused(e.name, QStringLiteral("一覧にある大きさ（%1 バイト）を超えて展開されます。"
                                                  "壊れているか、作り替えられたファイルです")
                                       .arg(e.size));
        if (out.write(buffer.data(), n) != n)
            return WorkResult::error(
                WriteFailure::message(shownAs, out.errorString(), qint64(e.size - written)));
        unpacked += zip_uint64_t(n);
        // With half of total unpacked this reports 50 + 425 = 475. The caller keeps total at 1 or
        // more, so an archive of empty files doesn't divide by 0.
        report(ctx, kListShare + int((kUnpackShare - kListShare) * unpacked / total));
    }
    if (n < 0)
        return refused(
            e.name, QStringLiteral("読めません（%1）").arg(QString::fromUtf8(zip_file_strerror(in.get()))));
    if (written != e.size)
        return refused(e.name,
                       QStringLiteral("一覧にある大きさ（%1 バイト）より短く展開されます").arg(e.size));
    // Buffered bytes may be written only at close, so the error is asked for afterwards. The sync
    // puts the content on disk before place() gives the file its final name.
    out.close();
    if (out.error() != QFileDevice::NoError || !FileSync::syncFile(to))
        return WorkResult::error(WriteFailure::message(shownAs, out.errorString()));
    RestoreStaging::step(QStringLiteral("unpacked ") + e.name);
    return WorkResult::done();
}

// The folders of the target that the restore creates, parents first.
QStringList foldersToCreate(const QString& target, const std::vector<ArchiveEntry>& entries) {
    QStringList created;
    QSet<QString> seen;
    for (const ArchiveEntry& e : entries) {
        const QStringList steps = e.name.split(QLatin1Char('/'));
        // For the file "2015/a.jpg" only "2015" counts, for a folder entry every step does.
        // Folders are thus found even when the archive has no entry of their own for them.
        const qsizetype folders = e.folder ? steps.size() : steps.size() - 1;
        QString relative;
        for (qsizetype k = 0; k < folders; ++k) {
            relative += (k ? QStringLiteral("/") : QString()) + steps.at(k);
            if (seen.contains(relative))
                continue;
            seen.insert(relative);
            if (!QFileInfo(target + QLatin1Char('/') + relative).isDir())
                created << relative;
        }
    }
    return created;
}
} // namespace

namespace RegisterRestore {

QString shownName(const QString& name) {
    QString shown;
    for (const QChar c : name) {
        if (c == QLatin1Char('\t'))
            shown += QStringLiteral("\\t");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

bool hasControlCharacter(QStringView name) {
    return std::any_of(name.begin(), name.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

QString refusalOf(const QString& name, quint32 unixMode) {
    if (name.isEmpty() || name == QLatin1String("/"))
        return QStringLiteral("名前がありません");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("名前に「\\」があります");
    if (hasControlCharacter(name))
        return QStringLiteral("名前に制御文字（タブ、改行など）があります");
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

WorkResult inspect(const QString& archivePath, const QString& targetFolder, RestorePlan& plan,
                   WorkerContext* ctx) {
    plan = RestorePlan();
    plan.archivePath = archivePath;
    plan.targetFolder = QDir::cleanPath(QDir(targetFolder).absolutePath());
    if (!QFileInfo(plan.targetFolder).isDir())
        return WorkResult::error(QStringLiteral("復元先のフォルダーがありません。"));
    // A restore into the folder that cannot be undone is the user's to look at first: another
    // restore on top of it could lose what it kept aside.
    if (const RestoreStaging::Recovery recovery = RestoreStaging::recover(plan.targetFolder);
        !recovery.stuck.isEmpty())
        return WorkResult::error(stuckRestoreMessage(recovery.stuck));
    ZipArchive zip;
    if (WorkResult r = openArchive(archivePath, zip); !r.isDone())
        return r;
    CheckedList list;
    if (WorkResult r = readList(zip.get(), archiveSize(archivePath), plan.targetFolder, ctx, 0, 1000, list);
        !r.isDone())
        return r;
    if (WorkResult r = checkRoom(plan.targetFolder, list.unpackedBytes); !r.isDone())
        return r;
    plan.databaseName = list.databaseName;
    plan.existing = list.existing;
    plan.unpackedBytes = list.unpackedBytes;
    return WorkResult::done();
}

WorkResult extract(const RestorePlan& plan, bool overwrite, WorkerContext* ctx) {
    if (!plan.existing.isEmpty() && !overwrite)
        return WorkResult::error(QStringLiteral("復元先に同じ名前のファイルがあります。"));
    ZipArchive zip;
    if (WorkResult r = openArchive(plan.archivePath, zip); !r.isDone())
        return r;
    CheckedList list;
    if (WorkResult r =
            readList(zip.get(), archiveSize(plan.archivePath), plan.targetFolder, ctx, 0, kListShare, list);
        !r.isDone())
        return r;
    if (list.databaseName != plan.databaseName)
        return WorkResult::error(QStringLiteral("バックアップファイルが確かめたときから変わっています。"));
    // What the user allowed to be replaced is all that may be: a file that turned up meanwhile
    // stops the restore before anything is written.
    for (const QString& name : std::as_const(list.existing))
        if (!plan.existing.contains(name))
            return WorkResult::error(
                QStringLiteral("復元先に %1 が新しくできています。もう一度復元してください。")
                    .arg(QDir::toNativeSeparators(name)));
    if (WorkResult r = checkRoom(plan.targetFolder, list.unpackedBytes); !r.isDone())
        return r;

    QString error;
    const std::unique_ptr<RestoreStaging> staging = RestoreStaging::create(plan.targetFolder, error);
    if (!staging)
        return WorkResult::error(error);
    const QDir target(plan.targetFolder);
    const quint64 total = std::max<quint64>(list.unpackedBytes, 1);
    quint64 unpacked = 0;
    std::vector<char> buffer(1 << 16);

    // The database first: an archive whose register is no sound one goes no further.
    const auto database = std::find_if(list.entries.begin(), list.entries.end(), [&](const ArchiveEntry& e) {
        return !e.folder && e.name == list.databaseName;
    });
    if (WorkResult r = unpack(zip.get(), *database, staging->unpackedPath(database->name),
                              target.filePath(database->name), total, unpacked, buffer, ctx);
        !r.isDone())
        return r;
    if (const RegisterProblem problem =
            checkRegisterFile(staging->unpackedPath(database->name), SqliteConnection::Access::ReadOnly,
                              RegisterCheckDepth::WholeFile);
        !problem.isNone())
        return WorkResult::error(
            QStringLiteral("バックアップの中のDBファイルは使えません。復元先は変更していません。\n") +
            StoreErrors::unusableFile(problem));
    for (const ArchiveEntry& e : list.entries) {
        if (e.folder || e.name == list.databaseName)
            continue;
        if (WorkResult r = unpack(zip.get(), e, staging->unpackedPath(e.name), target.filePath(e.name), total,
                                  unpacked, buffer, ctx);
            !r.isDone())
            return r;
    }
    if (cancelled(ctx))
        return WorkResult::cancelled();
    report(ctx, kUnpackShare);

    std::vector<RestoreStaging::Move> moves;
    const QSet<QString> existing(list.existing.begin(), list.existing.end());
    for (const QString& suffix : kJournalSuffixes)
        if (existing.contains(list.databaseName + suffix))
            moves.push_back({list.databaseName + suffix, true, false});
    moves.push_back({list.databaseName, existing.contains(list.databaseName), true});
    for (const ArchiveEntry& e : list.entries)
        if (!e.folder && e.name != list.databaseName)
            moves.push_back({e.name, existing.contains(e.name), true});
    if (WorkResult r = staging->place(foldersToCreate(plan.targetFolder, list.entries), moves); !r.isDone())
        return r;
    report(ctx, 1000);
    return WorkResult::done();
}

// Only joins the plan's folder and name, without looking whether the file is there; the plan must
// come from an inspect() that succeeded.
QString restoredDatabasePath(const RestorePlan& plan) {
    return QDir(plan.targetFolder).filePath(plan.databaseName);
}

RestoreStaging::Recovery recoverInterrupted(const QString& dbPath) {
    return RestoreStaging::recover(QFileInfo(dbPath).absolutePath());
}

QString stuckRestoreMessage(const QStringList& stuck) {
    QStringList shown;
    for (const QString& folder : stuck)
        shown << QDir::toNativeSeparators(folder);
    return QStringLiteral(
               "前回の復元が途中で止まっていますが、その記録を読めないか、ファイルを元に戻せないため、"
               "このフォルダーを復元前の状態に戻せませんでした。\n"
               "元のファイルは次の作業用フォルダーに残してあります。中身を確かめてから、"
               "必要なファイルを移してこのフォルダーを削除してください。\n") +
           shown.join(QLatin1Char('\n'));
}

} // namespace RegisterRestore
