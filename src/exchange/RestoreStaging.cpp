#include "exchange/RestoreStaging.h"

#include "exchange/FileReplace.h"
#include "exchange/WriteFailure.h"
#include "platform/FileSync.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>

#include <mutex>

namespace {
const QString kPrefix = QStringLiteral(".gavelo-restore-");
const QString kLock = QStringLiteral("lock");
const QString kIntent = QStringLiteral("intent");
const QString kCommitted = QStringLiteral("committed");
const QString kNew = QStringLiteral("new");
const QString kOld = QStringLiteral("old");
// Version 2 writes every name percent-encoded, so that no name can hold the tab or the line
// feed that separate the fields; version 1 wrote them as they are and is still read.
const QByteArray kIntentHeader = "gavelo-restore 2";
const QByteArray kIntentHeaderV1 = "gavelo-restore 1";

std::mutex hookMutex;
std::function<void(const QString&)> stepHook;

// The intent: the folders the restore creates and the moves, one per line, tab-separated, each
// name percent-encoded.
struct Intent {
    QStringList folders;
    std::vector<RestoreStaging::Move> moves;
};

QByteArray intentText(const Intent& intent) {
    QByteArray text = kIntentHeader + '\n';
    for (const QString& f : intent.folders)
        text += "folder\t" + f.toUtf8().toPercentEncoding() + '\n';
    for (const RestoreStaging::Move& m : intent.moves)
        text += "file\t" + QByteArray(m.replacesOld ? "1" : "0") + '\t' +
                QByteArray(m.placesNew ? "1" : "0") + '\t' + m.name.toUtf8().toPercentEncoding() + '\n';
    return text;
}

// A name of the intent stays inside the target: it was checked when written, and is again,
// so that a damaged staging folder can never lead a rollback elsewhere.
bool insideName(const QString& name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return false;
    for (const QString& step : name.split(QLatin1Char('/')))
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    return true;
}

// False for anything but an intent this program wrote in whole (the save file commits it in
// one rename, so a torn one never has the name).
bool readIntent(const QString& path, Intent& intent) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.isEmpty() || (lines.first() != kIntentHeader && lines.first() != kIntentHeaderV1))
        return false;
    const bool encoded = lines.first() == kIntentHeader;
    const auto name = [encoded](const QByteArray& field) {
        return QString::fromUtf8(encoded ? QByteArray::fromPercentEncoding(field) : field);
    };
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines.at(i).split('\t');
        if (fields.size() == 2 && fields.at(0) == "folder") {
            intent.folders << name(fields.at(1));
        } else if (fields.size() == 4 && fields.at(0) == "file") {
            intent.moves.push_back({name(fields.at(3)), fields.at(1) == "1", fields.at(2) == "1"});
        } else if (!lines.at(i).isEmpty()) {
            return false;
        }
    }
    // Every name must be one the restore could have written: else the file is damaged, and
    // nothing is done by it.
    for (const QString& f : std::as_const(intent.folders))
        if (!insideName(f))
            return false;
    for (const RestoreStaging::Move& m : intent.moves)
        if (!insideName(m.name))
            return false;
    return true;
}

bool moveFile(const QString& from, const QString& to, QString& error) {
    if (!QDir().mkpath(QFileInfo(to).path())) {
        error = QStringLiteral("フォルダーを作れません");
        return false;
    }
    return replaceFile(from, to, error);
}

// Puts the target back as the intent found it. Every step looks at what is there, so that a
// rollback interrupted in turn is simply run again. False when a file could not be put back.
bool rollBack(const QString& target, const QString& staging, const Intent& intent) {
    const QDir t(target);
    const QDir s(staging);
    bool whole = true;
    for (auto it = intent.moves.rbegin(); it != intent.moves.rend(); ++it) {
        if (!insideName(it->name))
            return false;
        const QString placed = t.filePath(it->name);
        const QString keptAside = s.filePath(kOld + QLatin1Char('/') + it->name);
        const QString unpacked = s.filePath(kNew + QLatin1Char('/') + it->name);
        QString error;
        if (it->replacesOld) {
            // Still aside: the new file, if placed, is overwritten by the old one.
            if (QFileInfo::exists(keptAside) && !moveFile(keptAside, placed, error))
                whole = false;
        } else if (it->placesNew && !QFileInfo::exists(unpacked) && QFileInfo::exists(placed)) {
            // Placed where nothing was before.
            if (!QFile::remove(placed))
                whole = false;
        }
        RestoreStaging::step(QStringLiteral("undo ") + it->name);
    }
    for (auto it = intent.folders.crbegin(); it != intent.folders.crend(); ++it)
        if (insideName(*it))
            t.rmdir(*it); // only when empty: a folder the user filled meanwhile stays
    return whole;
}

enum class Recovered { Nothing, Undone, Stuck };

// Deals with one staging folder of an earlier restore.
Recovered recoverOne(const QString& target, const QString& staging) {
    QLockFile lock(QDir(staging).filePath(kLock));
    lock.setStaleLockTime(0); // stale only when its process is gone, however long it runs
    if (!lock.tryLock(0))
        return Recovered::Nothing;
    Recovered recovered = Recovered::Nothing;
    const QString intentPath = QDir(staging).filePath(kIntent);
    if (QFileInfo::exists(intentPath)) {
        Intent intent;
        // An intent that cannot be read or undone stays, and so does everything kept aside.
        if (!readIntent(intentPath, intent) || !rollBack(target, staging, intent))
            return Recovered::Stuck;
        if (!QFile::remove(intentPath))
            return Recovered::Stuck;
        recovered = Recovered::Undone;
    }
    // Without an intent nothing was moved yet, or everything is placed and committed: what is
    // left is this restore's own.
    lock.unlock();
    QDir(staging).removeRecursively();
    return recovered;
}
} // namespace

RestoreStaging::RestoreStaging(QString target, QString path)
    : target_(std::move(target)), path_(std::move(path)) {}

std::unique_ptr<RestoreStaging> RestoreStaging::create(const QString& target, QString& error) {
    QTemporaryDir dir(QDir(target).filePath(kPrefix + QStringLiteral("XXXXXX")));
    if (!dir.isValid()) {
        error = WriteFailure::message(dir.path().isEmpty() ? QDir(target).filePath(kPrefix) : dir.path(),
                                      dir.errorString());
        return nullptr;
    }
    dir.setAutoRemove(false);
    std::unique_ptr<RestoreStaging> staging(new RestoreStaging(target, dir.path()));
    staging->lock_ = std::make_unique<QLockFile>(QDir(dir.path()).filePath(kLock));
    staging->lock_->setStaleLockTime(0);
    if (!staging->lock_->tryLock(0) || !QDir(dir.path()).mkdir(kNew)) {
        error = WriteFailure::message(QDir(dir.path()).filePath(kLock), {});
        return nullptr;
    }
    step(QStringLiteral("staging"));
    return staging;
}

RestoreStaging::~RestoreStaging() {
    if (lock_)
        lock_->unlock();
    if (!keep_)
        QDir(path_).removeRecursively();
}

QString RestoreStaging::unpackedPath(const QString& name) const {
    return QDir(path_).filePath(kNew + QLatin1Char('/') + name);
}

WorkResult RestoreStaging::place(const QStringList& newFolders, const std::vector<Move>& moves) {
    const QDir target(target_);
    const QDir staging(path_);
    const Intent intent{newFolders, moves};
    {
        QSaveFile file(staging.filePath(kIntent));
        if (!file.open(QIODevice::WriteOnly) || file.write(intentText(intent)) < 0 || !file.commit())
            return WorkResult::error(WriteFailure::message(file.fileName(), file.errorString()));
        if (!FileSync::syncFolder(path_))
            return WorkResult::error(WriteFailure::message(file.fileName(), {}));
    }
    step(QStringLiteral("intent"));
    // From here on the staging folder is the way back: it stays until the restore is
    // committed or undone.
    keep_ = true;

    const auto undo = [&](const QString& what) {
        const bool undone = rollBack(target_, path_, intent) && QFile::remove(staging.filePath(kIntent));
        if (undone)
            keep_ = false;
        return WorkResult::error(
            what + (undone ? QStringLiteral("\n復元先は元のままです。")
                           : QStringLiteral("\n元に戻せなかったファイルは %1 に残してあります。次に復元するか"
                                            "このフォルダーのDBファイルを開くと、もう一度元に戻します。")
                                 .arg(QDir::toNativeSeparators(path_))));
    };

    QSet<QString> touched{target_};
    for (const QString& f : newFolders) {
        if (!target.mkdir(f))
            return undo(WriteFailure::message(target.filePath(f), {}));
        touched.insert(QFileInfo(target.filePath(f)).path());
        step(QStringLiteral("folder ") + f);
    }
    for (const Move& m : moves) {
        const QString placed = target.filePath(m.name);
        QString error;
        if (m.replacesOld) {
            if (!moveFile(placed, staging.filePath(kOld + QLatin1Char('/') + m.name), error))
                return undo(WriteFailure::message(placed, error));
            step(QStringLiteral("aside ") + m.name);
        }
        if (m.placesNew) {
            if (!moveFile(unpackedPath(m.name), placed, error))
                return undo(WriteFailure::message(placed, error));
            step(QStringLiteral("placed ") + m.name);
        }
        touched.insert(QFileInfo(placed).path());
    }
    for (const QString& folder : std::as_const(touched))
        if (!FileSync::syncFolder(folder))
            return undo(WriteFailure::message(folder, {}));

    QString error;
    if (!replaceFile(staging.filePath(kIntent), staging.filePath(kCommitted), error))
        return undo(WriteFailure::message(staging.filePath(kCommitted), error));
    FileSync::syncFolder(path_);
    step(QStringLiteral("committed"));
    keep_ = false;
    return WorkResult::done();
}

RestoreStaging::Recovery RestoreStaging::recover(const QString& folder) {
    Recovery recovery;
    const QDir dir(folder);
    // Compared by hand, without a name filter's regular expression (see leftoversOf).
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        if (!name.startsWith(kPrefix))
            continue;
        switch (recoverOne(dir.absolutePath(), dir.filePath(name))) {
        case Recovered::Undone:
            ++recovery.undone;
            break;
        case Recovered::Stuck:
            recovery.stuck << dir.filePath(name);
            break;
        case Recovered::Nothing:
            break;
        }
    }
    return recovery;
}

void RestoreStaging::setStepHookForTesting(std::function<void(const QString&)> hook) {
    const std::lock_guard guard(hookMutex);
    stepHook = std::move(hook);
}

void RestoreStaging::step(const QString& what) {
    std::function<void(const QString&)> hook;
    {
        const std::lock_guard guard(hookMutex);
        hook = stepHook;
    }
    if (hook)
        hook(what);
}
