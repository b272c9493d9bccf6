/*
 * Moves pictures between a picture folder and its subfolder for deleted ones, keeping a list of
 * the moves so that an interrupted run can be settled later. plan() picks the names,
 * Journal::write() records the pairs, settle() does the renames, and settleLeftovers() feeds a
 * list left behind to that same settle(). The list holds no direction: the IsNamed callback
 * decides for each picture where it belongs, so one list can complete a deletion or take it back.
 * The pairs must be written before the first rename, or a later run has nothing to go by.
 */
#include "pictures/DeletedPictures.h"

#include "pictures/ImageFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace DeletedPictures {

namespace {

const QString kPrefix = QStringLiteral(".gavelo-deleted-");

// One line a move: the two names, a tab between them. A picture's name holds no control
// character (see ImageFiles::isSafeName), so neither can break a line.
QByteArray listText(const QList<Move>& moves) {
    QByteArray text;
    for (const Move& move : moves)
        text += move.name.toUtf8() + '\t' + move.kept.toUtf8() + '\n';
    return text;
}

// One malformed line rejects the whole list, so no move is made from a damaged one. An empty file
// gives an empty list, which is not a failure.
std::optional<QList<Move>> readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QList<Move> moves;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> names = line.split('\t');
        if (names.size() != 2 || names[0].isEmpty() || names[1].isEmpty())
            return std::nullopt;
        moves.append({QString::fromUtf8(names[0]), QString::fromUtf8(names[1])});
    }
    return moves;
}

} // namespace

QString folderName() {
    return QStringLiteral("削除済み");
}

QString folderIn(const QString& pictureFolder) {
    return QDir(pictureFolder).filePath(folderName());
}

// Only chooses names and moves nothing. With "a.jpg" already in the subfolder, a new "a.jpg" is
// kept as "a~2.jpg", and a further one in the same call as "a~3.jpg", because taken remembers
// names not yet on disk.
QList<Move> plan(const QString& pictureFolder, const QStringList& names) {
    const QDir deleted(folderIn(pictureFolder));
    QList<Move> moves;
    QStringList taken;
    for (const QString& name : names) {
        const QFileInfo info(name);
        const QString base = info.completeBaseName();
        const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
        QString kept = name;
        for (int n = 2;
             taken.contains(kept, Qt::CaseInsensitive) || QFileInfo::exists(deleted.filePath(kept)); ++n)
            kept = base + QStringLiteral("~%1").arg(n) + suffix;
        taken << kept;
        moves.append({name, kept});
    }
    return moves;
}

// Can be run again on the same moves, since it looks at where each file is now. A move that fails
// is skipped and the rest still go on; false means at least one is left.
bool settle(const QString& pictureFolder, const QList<Move>& moves, const IsNamed& isNamed) {
    const QDir folder(pictureFolder);
    const QDir deleted(folderIn(pictureFolder));
    bool settled = true;
    for (const Move& move : moves) {
        if (!ImageFiles::isSafeName(move.name) || !ImageFiles::isSafeName(move.kept)) {
            settled = false;
            continue;
        }
        const std::optional<bool> named = isNamed(move.name);
        // No answer is not a "no": the picture stays where it is until the callback can tell.
        if (!named) {
            settled = false;
            continue;
        }
        const QString there = folder.filePath(move.name);
        const QString aside = deleted.filePath(move.kept);
        const QString& from = *named ? aside : there;
        const QString& to = *named ? there : aside;
        // Already where it belongs, or gone: nothing to do. A rename never replaces a file.
        if (!QFileInfo::exists(from) || QFileInfo::exists(to))
            continue;
        // QFile::rename creates no folders, so the subfolder must exist first.
        if (!*named && !QDir().mkpath(deleted.path())) {
            settled = false;
            continue;
        }
        if (!QFile::rename(from, to))
            settled = false;
    }
    return settled;
}

Journal::Journal(const QString& pictureFolder)
    : pictureFolder_(pictureFolder), list_(pictureFolder, kPrefix) {}

Journal::~Journal() = default;

// error must not be null, as it is written through when the subfolder cannot be made.
bool Journal::write(const QList<Move>& moves, QString* error) {
    if (!QDir().mkpath(folderIn(pictureFolder_))) {
        *error = FolderJournal::notWritable(QFileInfo(pictureFolder_).absoluteFilePath());
        return false;
    }
    return list_.write(listText(moves), error);
}

void Journal::finish() {
    list_.finish();
}

void settleLeftovers(const QString& pictureFolder, const IsNamed& isNamed) {
    FolderJournal::settleLeftovers(pictureFolder, kPrefix, [&](const QString& listPath) {
        // A lock without its list: killed before the list was written, nothing moved.
        const std::optional<QList<Move>> moves =
            QFileInfo::exists(listPath) ? readList(listPath) : std::optional<QList<Move>>(QList<Move>{});
        // A list that cannot be read or settled stays for the next time.
        return moves && settle(pictureFolder, *moves, isNamed);
    });
}

bool isOwnFile(const QString& name) {
    return name.startsWith(kPrefix);
}

} // namespace DeletedPictures
