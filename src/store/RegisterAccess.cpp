/*
 * Tests write access by doing it, the file first and then its folder, and turns the first obstacle
 * found into a status text.
 */
#include "store/RegisterAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace RegisterAccess {

Kind probe(const QString& dbPath) {
    {
        // Opening for writing changes nothing in the file.
        QFile file(dbPath);
        // ExistingOnly keeps a missing path from being created as an empty file.
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            return Kind::FileReadOnly;
    }
    // The X's become a unique name, and the object's destructor removes the file again.
    QTemporaryFile probe(QFileInfo(dbPath).absoluteDir().filePath(QStringLiteral(".gavelo-probe-XXXXXX")));
    if (!probe.open())
        return Kind::FolderReadOnly;
    return Kind::Writable;
}

QString reason(Kind kind) {
    switch (kind) {
    case Kind::Writable:
        return {};
    case Kind::FileReadOnly:
        return QStringLiteral(
            "読み取り専用：このDBファイルには書き込めないため、登録・編集・削除・取り込みはできません");
    case Kind::FolderReadOnly:
        return QStringLiteral(
            "読み取り専用：DBファイルのフォルダーに書き込めないため、登録・編集・削除・取り込みはできません");
    }
    return {};
}

} // namespace RegisterAccess
