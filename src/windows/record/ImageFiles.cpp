/*
 * Turns the file names of a record into paths directly inside one folder; pathInFolder() leaves
 * the judging of a name to isSafeName().
 */
#include "ImageFiles.h"

#include "Work.h"

#include <QDir>

namespace ImageFiles {

bool isSafeName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        // On Windows a colon can name a drive or a stream, so "C:a.jpg" is refused too.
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

} // namespace ImageFiles
