#pragma once

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryFile>

// Makes a file or a folder one that this process really cannot write, for as long as it lives:
// its write permissions taken away, and where that does not hold (root ignores them) the
// file system's immutable attribute set as well. made() is false where neither can be had
// (Windows folders, a file system without the attribute): the test then has nothing to show.
class ReadOnlyPath {
public:
    explicit ReadOnlyPath(const QString& path) : path_(path), permissions_(QFile::permissions(path)) {
        QFile::setPermissions(path, permissions_ & ~(QFile::WriteOwner | QFile::WriteUser |
                                                     QFile::WriteGroup | QFile::WriteOther));
        if (!writable())
            return;
        const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
        if (!chattr.isEmpty() && QProcess::execute(chattr, {QStringLiteral("+i"), path}) == 0)
            immutable_ = true;
    }
    ~ReadOnlyPath() {
        if (immutable_)
            QProcess::execute(QStandardPaths::findExecutable(QStringLiteral("chattr")),
                              {QStringLiteral("-i"), path_});
        QFile::setPermissions(path_, permissions_);
    }
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;

    bool made() const { return !writable(); }

private:
    // Tried as a write would be: a file opened for writing, a file made in a folder.
    bool writable() const {
        if (QFileInfo(path_).isDir()) {
            QTemporaryFile probe(path_ + QStringLiteral("/.probe-XXXXXX"));
            return probe.open();
        }
        QFile file(path_);
        return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
    }

    QString path_;
    QFile::Permissions permissions_;
    bool immutable_ = false;
};
