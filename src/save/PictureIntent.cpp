#include "save/PictureIntent.h"

#include "save/PictureCleanup.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QSaveFile>
#include <QUuid>

namespace {

const QString kPrefix = QStringLiteral(".gavelo-save-");
const QString kListSuffix = QStringLiteral(".list");
const QString kLockSuffix = QStringLiteral(".lock");

std::unique_ptr<QLockFile> lockFor(const QString& listPath) {
    auto lock = std::make_unique<QLockFile>(listPath + kLockSuffix);
    // Held for as long as the save runs, however long its downloads take: only a lock whose
    // process has ended is stale.
    lock->setStaleLockTime(0);
    return lock;
}

QStringList readList(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList names;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.isEmpty())
            names << QString::fromUtf8(line);
    return names;
}

} // namespace

PictureIntent::PictureIntent(const QString& dbFilePath, const QString& folder)
    : dbFilePath_(dbFilePath),
      listPath_(QDir(folder).filePath(kPrefix + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                                      kListSuffix)) {}

PictureIntent::~PictureIntent() = default;

bool PictureIntent::record(const QStringList& names, QString* error) {
    const QString folder = QFileInfo(listPath_).absolutePath();
    if (!QDir().mkpath(folder)) {
        *error = QStringLiteral("画像フォルダを作成できません。フォルダに書き込めるか確かめてください。\n") +
                 QDir::toNativeSeparators(folder);
        return false;
    }
    lock_ = lockFor(listPath_);
    QSaveFile list(listPath_);
    if (!lock_->tryLock(0) || !list.open(QIODevice::WriteOnly) ||
        list.write((names.join(u'\n') + u'\n').toUtf8()) < 0 || !list.commit()) {
        *error = QStringLiteral("画像フォルダに書き込めません。フォルダに書き込めるか、空き容量があるか"
                                "確かめてください。\n") +
                 QDir::toNativeSeparators(folder);
        lock_.reset();
        return false;
    }
    names_ = names;
    return true;
}

bool PictureIntent::add(const QString& name, QString* error) {
    if (!lock_)
        return record({name}, error);
    // The list is replaced whole: a kill meanwhile leaves the old list or the new one.
    QSaveFile list(listPath_);
    const QStringList names = names_ + QStringList{name};
    if (!list.open(QIODevice::WriteOnly) || list.write((names.join(u'\n') + u'\n').toUtf8()) < 0 ||
        !list.commit()) {
        *error = QStringLiteral("画像フォルダに書き込めません。フォルダに書き込めるか、空き容量があるか"
                                "確かめてください。\n") +
                 QDir::toNativeSeparators(QFileInfo(listPath_).absolutePath());
        return false;
    }
    names_ = names;
    return true;
}

void PictureIntent::finish() {
    if (!lock_)
        return;
    QFile::remove(listPath_);
    lock_->unlock();
    lock_.reset();
}

void PictureIntent::settleLeftovers(const QString& dbFilePath, const QString& folder) {
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        return;
    // A lock without its list (killed before the list was written) is settled like one with it.
    QStringList lists;
    for (const QString& name : dir.entryList({kPrefix + u'*'}, QDir::Files | QDir::Hidden)) {
        QString list = name;
        if (list.endsWith(kLockSuffix))
            list.chop(kLockSuffix.size());
        if (list.endsWith(kListSuffix) && !lists.contains(list))
            lists << list;
    }
    for (const QString& name : lists) {
        const QString listPath = dir.filePath(name);
        const std::unique_ptr<QLockFile> lock = lockFor(listPath);
        if (!lock->tryLock(0))
            continue; // a save still running holds it
        // A list whose files could not all be told apart stays for the next time.
        if (PictureCleanup::removeUnused(dbFilePath, folder, readList(listPath)))
            QFile::remove(listPath);
        lock->unlock();
    }
}
