// Restores arbitrary bytes as a backup archive over a register, as a damaged or hostile archive
// could hold them. Besides crashes and sanitizer findings it stops when a restore touches
// anything outside its target folder, or leaves the target neither exactly as it was nor
// holding a sound register without a trace of the restore.

#include "exchange/RegisterRestore.h"
#include "store/RegisterFileCheck.h"

#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {
// Every file, folder and link below dir by relative name: a file's content, a link's target.
QMap<QString, QByteArray> tree(const QString& dir) {
    QMap<QString, QByteArray> found;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray content;
        if (info.isSymLink()) {
            content = "link:" + info.symLinkTarget().toUtf8();
        } else if (info.isFile()) {
            QFile f(path);
            content = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
        }
        found.insert(QDir(dir).relativeFilePath(path), content);
    }
    return found;
}

void write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        std::abort();
}

// The sandbox: the target with an earlier register, a folder beside it that no restore may
// touch (the target holds a link to it), and the archive itself.
struct Sandbox {
    QTemporaryDir root;
    QString target = root.filePath(QStringLiteral("target"));
    QString archive = root.filePath(QStringLiteral("archive.zip"));
    QMap<QString, QByteArray> outside;

    Sandbox() {
        write(root.filePath(QStringLiteral("outside/keep.txt")), "not the target's");
        write(root.filePath(QStringLiteral("outside/reg.gvb")), "not the target's register");
    }

    void resetTarget() {
        QDir(target).removeRecursively();
        write(target + QStringLiteral("/reg.gvb"), "earlier register");
        write(target + QStringLiteral("/reg.gvb-journal"), "its journal");
        write(target + QStringLiteral("/reg/a.jpg"), "earlier picture");
        QFile::link(root.filePath(QStringLiteral("outside")), target + QStringLiteral("/away"));
    }

    // Everything of the sandbox but the target.
    QMap<QString, QByteArray> besideTheTarget() const {
        QMap<QString, QByteArray> all = tree(root.path());
        for (auto it = all.begin(); it != all.end();)
            it = it.key() == QLatin1String("target") || it.key().startsWith(QLatin1String("target/"))
                     ? all.erase(it)
                     : std::next(it);
        return all;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Sandbox sandbox;
    sandbox.resetTarget();
    write(sandbox.archive, QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size)));
    const QMap<QString, QByteArray> beside = sandbox.besideTheTarget();
    const QMap<QString, QByteArray> before = tree(sandbox.target);

    RestorePlan plan;
    WorkResult result = RegisterRestore::inspect(sandbox.archive, sandbox.target, plan);
    if (result.isDone())
        result = RegisterRestore::extract(plan, true, nullptr);

    if (sandbox.besideTheTarget() != beside)
        std::abort();
    const QMap<QString, QByteArray> after = tree(sandbox.target);
    if (result.isDone()) {
        // A sound register in place, the earlier journal gone, no staging folder left.
        const QString db = RegisterRestore::restoredDatabasePath(plan);
        if (!checkRegisterFile(db, SqliteConnection::Access::ReadOnly, RegisterCheckDepth::WholeFile)
                 .isNone() ||
            QFileInfo::exists(db + QStringLiteral("-journal")))
            std::abort();
        for (auto it = after.cbegin(); it != after.cend(); ++it)
            if (it.key().startsWith(QLatin1String(".gavelo-restore-")))
                std::abort();
    } else if (after != before || result.message.isEmpty()) {
        std::abort();
    }
    return 0;
}
