#pragma once

#include <QImage>
#include <QString>

// One thumbnail made or found on disk: what the cache's worker does for one picture file, on
// whatever thread calls it.
namespace ThumbnailFile {

// The name of the cached thumbnail of that file as it is now: a digest of its path, its size,
// its modification time and the thumbnail's edge, so that a changed or replaced file gets a new
// one and never the old picture.
QString cacheName(const QString& path, qint64 size, qint64 modifiedMs, int edge);

// The file's thumbnail, at most edge pixels wide and high: read from the cache folder when made
// before, else made from the picture and written there (a cache that cannot be written only
// costs the next reading). A null image when the file is missing or no picture can be read
// from it.
QImage make(const QString& path, const QString& cacheFolder, int edge);

} // namespace ThumbnailFile
