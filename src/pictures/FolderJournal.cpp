/*
 * Keeps a list file on disk while a piece of work runs, with a lock file beside it that tells
 * running work from killed work. write() takes the lock before the list first appears and finish()
 * removes the list before giving the lock up, so a list whose lock can be taken was left behind.
 * settleLeftovers() relies on that order.
 */
#include "pictures/FolderJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>
#include <QStringList>
#include <QUuid>

namespace {

const QString kListSuffix = QStringLiteral(".list");
const QString kLockSuffix = QStringLiteral(".lock");

std::unique_ptr<QLockFile> lockFor(const QString& listPath) {
    auto lock = std::make_unique<QLockFile>(listPath + kLockSuffix);
    // Held for as long as the work runs, however long it takes (a save's downloads): only a
    // lock whose process has ended is stale.
    lock->setStaleLockTime(0);
    return lock;
}

} // namespace

FolderJournal::FolderJournal(const QString& folder, const QString& prefix)
    : path_(
          QDir(folder).filePath(prefix + QUuid::createUuid().toString(QUuid::WithoutBraces) + kListSuffix)) {}

FolderJournal::~FolderJournal() = default;

bool FolderJournal::write(const QByteArray& text, QString* error) {
    const bool first = !lock_;
    if (first)
        lock_ = lockFor(path_);
    // The text goes to a temporary file that commit() renames over the list, so a failure before
    // then leaves the former list whole.
    QSaveFile list(path_);
    if ((first && !lock_->tryLock(0)) || !list.open(QIODevice::WriteOnly) || list.write(text) < 0 ||
        !list.commit()) {
        *error = notWritable(QFileInfo(path_).absolutePath());
        // A failed rewrite keeps the lock, because the list written earlier still stands for the
        // running work.
        if (first)
            lock_.reset();
        return false;
    }
    return true;
}

void FolderJournal::finish() {
    if (!lock_)
        return;
    QFile::remove(path_);
    lock_->unlock();
    lock_.reset();
}

void FolderJournal::settleLeftovers(const QString& folder, const QString& prefix,
                                    const std::function<bool(const QString& listPath)>& settle) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    QStringList lists;
    for (const QString& name : dir.entryList({prefix + u'*'}, QDir::Files | QDir::Hidden)) {
        QString list = name;
        // "a.list" and "a.list.lock" both come to "a.list", which is settled once; a lock alone
        // still yields its list's name.
        if (list.endsWith(kLockSuffix))
            list.chop(kLockSuffix.size());
        if (list.endsWith(kListSuffix) && !lists.contains(list))
            lists << list;
    }
    for (const QString& name : lists) {
        const QString listPath = dir.filePath(name);
        const std::unique_ptr<QLockFile> lock = lockFor(listPath);
        if (!lock->tryLock(0))
            continue; // work still running holds it
        // Removed while the lock is held, so no other instance settles the same list meanwhile.
        if (settle(listPath))
            QFile::remove(listPath);
        lock->unlock();
    }
}

QString FolderJournal::notWritable(const QString& folder) {
    return QStringLiteral(
               "画像フォルダに書き込めません。フォルダに書き込めるか、空き容量があるか確かめてください。\n") +
           QDir::toNativeSeparators(folder);
}
