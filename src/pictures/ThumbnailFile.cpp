#include "pictures/ThumbnailFile.h"

#include "pictures/PictureRead.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace ThumbnailFile {

QString cacheName(const QString& path, qint64 size, qint64 modifiedMs, int edge) {
    const QByteArray key =
        QStringLiteral("%1\n%2\n%3\n%4").arg(path).arg(size).arg(modifiedMs).arg(edge).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()) +
           QStringLiteral(".png");
}

QImage make(const QString& path, const QString& cacheFolder, int edge) {
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    const QString cached = cacheFolder.isEmpty()
                               ? QString()
                               : QDir(cacheFolder)
                                     .filePath(cacheName(info.absoluteFilePath(), info.size(),
                                                         info.lastModified().toMSecsSinceEpoch(), edge));
    if (!cached.isEmpty()) {
        QImage image(cached, "PNG");
        if (!image.isNull())
            return image;
    }

    // Read and decoded within bounds; a JPEG is decoded at the reduced size directly, which is
    // most of the time saved.
    const QImage image = PictureRead::readAndDecode(path, edge).image;
    if (image.isNull())
        return {};

    if (!cached.isEmpty() && QDir().mkpath(cacheFolder)) {
        QSaveFile file(cached);
        // The fastest compression: a thumbnail is small either way, and its making is what waits.
        if (file.open(QIODevice::WriteOnly) && image.save(&file, "PNG", 80))
            file.commit();
    }
    return image;
}

} // namespace ThumbnailFile
