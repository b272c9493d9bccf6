#include "save/PictureCleanup.h"

#include "pictures/ImageFiles.h"
#include "store/DbMNG.h"
#include "store/RecordTable.h"

#include <QFile>
#include <QFileInfo>

void PictureCleanup::removeFiles(const QStringList& paths) {
    for (const QString& path : paths)
        QFile::remove(path);
}

bool PictureCleanup::removeUnused(const QString& dbFilePath, const QString& folder,
                                  const QStringList& names) {
    // No database file yet: a first save into it was stopped before its row was stored.
    const bool noRows = !QFileInfo::exists(dbFilePath);
    bool settled = true;
    for (const QString& name : names) {
        const std::optional<QString> path = ImageFiles::pathInFolder(folder, name);
        if (!path || !QFileInfo::exists(*path))
            continue;
        if (noRows) {
            QFile::remove(*path);
            continue;
        }
        DbMNG store;
        store.setDbFilePath(dbFilePath);
        store.setCommand(RecordTable::rowNamingPicture(name));
        if (!store.searchDB())
            settled = false;
        else if (store.getList().empty())
            QFile::remove(*path);
    }
    return settled;
}
