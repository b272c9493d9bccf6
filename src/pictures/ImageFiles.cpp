/*
 * Decides which names may be used for picture files and makes new ones that meet no existing file.
 * Names that come from outside pass through isSafeName() before pathInFolder() joins them to a
 * folder, while newName() builds its own from an auction ID.
 */
#include "pictures/ImageFiles.h"

#include "platform/Work.h"

#include <QDir>
#include <QFileInfo>

namespace ImageFiles {

bool isSafeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    // A slash of either kind would lead to another folder, and a colon names a drive or a stream
    // on Windows, so they are refused on every system.
    for (const QChar c : name) {
        if (c == u'/' || c == u'\\' || c == u':' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

std::optional<QString> pathInFolder(const QString& folder, const QString& name) {
    if (folder.isEmpty() || !isSafeName(name))
        return std::nullopt;
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

std::optional<QString> folderOf(const QString& dbFilePath) {
    const std::optional<QString> folder = Work::getFileDir(dbFilePath);
    if (!folder || folder->isEmpty())
        return std::nullopt;
    return folder;
}

QString newJpegName(const QString& folder, const QString& auctionID, int n, const QStringList& taken) {
    return newName(folder, auctionID, n, QStringLiteral("jpg"), taken);
}

QString newName(const QString& folder, const QString& auctionID, int n, const QString& extension,
                const QStringList& taken) {
    QString base;
    base.reserve(auctionID.size());
    for (const QChar c : auctionID) {
        // What Windows refuses in a name, the separators of both systems, and control characters.
        const bool unsafe = c.category() == QChar::Other_Control || QStringView(u"\\/:*?\"<>|").contains(c);
        base += unsafe ? QChar(u'_') : c;
    }
    if (base.isEmpty())
        base = QStringLiteral("image");
    const QDir dir(folder);
    // For ID "a/b", n 2 and "jpg" the tries are "a_b_2.jpg", "a_b_2_2.jpg", "a_b_2_3.jpg". Nothing
    // is created here, so a caller naming several files before storing them has to pass the
    // earlier names in taken.
    for (int attempt = 1;; ++attempt) {
        QString name = base + QStringLiteral("_%1").arg(n);
        if (attempt > 1)
            name += QStringLiteral("_%1").arg(attempt);
        name += u'.' + extension;
        if (!taken.contains(name, Qt::CaseInsensitive) && !QFileInfo::exists(dir.filePath(name)))
            return name;
    }
}

} // namespace ImageFiles
