#pragma once

#include <QString>
#include <QStringList>

// The clean-up of a register's image folder around a save: the files a failed save wrote go,
// and so do the files that no row of the database file names any more. A file that a row names
// is never removed.
class PictureCleanup {
public:
    // Deletes each named file of the image folder that no row of the database file names any
    // more. A file whose use cannot be read from the database stays (false then).
    static bool removeUnused(const QString& dbFilePath, const QString& folder, const QStringList& names);
    // Deletes files a failed save wrote.
    static void removeFiles(const QStringList& paths);
};
