#pragma once

#include "support/TestFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>

// Every file and folder below dir with its content ("" for a folder), by relative name.
inline QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> files;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(dir).relativeFilePath(path), it.fileInfo().isFile() ? readAll(path) : QByteArray());
    }
    return files;
}
