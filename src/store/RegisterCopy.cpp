/*
 * Copies a register with SQLite's online backup, a batch of pages at a time, so that writers get
 * turns between steps and the caller can cancel or show progress. The loop goes on while a step
 * succeeds or meets a lock, and the copy counts as done only once the backup has also finished
 * without an error.
 */
#include "store/RegisterCopy.h"

#include "store/SqliteHandle.h"

#include <algorithm>

namespace {
constexpr int kPagesPerStep = 256;
// How long the copy waits for a writer's lock in all.
constexpr int kBusyWaitMs = 10000;
constexpr int kBusyPauseMs = 20;

class OnlineBackup {
public:
    OnlineBackup(sqlite3* to, sqlite3* from) : backup_(sqlite3_backup_init(to, "main", from, "main")) {}
    // Covers the early returns. The backup is declared after both connections, so it is destroyed
    // first, as SQLite requires before they close.
    ~OnlineBackup() { finish(); }
    OnlineBackup(const OnlineBackup&) = delete;
    OnlineBackup& operator=(const OnlineBackup&) = delete;
    sqlite3_backup* get() const { return backup_; }
    int finish() {
        const int rc = backup_ ? sqlite3_backup_finish(backup_) : SQLITE_OK;
        // Cleared so that the destructor cannot finish the same backup twice.
        backup_ = nullptr;
        return rc;
    }

private:
    sqlite3_backup* backup_;
};

RegisterCopyEnd failed(const QString& technical) {
    return {RegisterCopyEnd::Kind::CopyFailed, technical};
}
} // namespace

RegisterCopyEnd copyRegister(const QString& fromPath, const QString& toPath,
                             const std::function<bool()>& cancelled,
                             const std::function<void(int copied, int pages)>& progress) {
    SqliteConnection from(fromPath);
    if (!from.opened())
        return {RegisterCopyEnd::Kind::SourceUnopened, from.errorText()};
    SqliteConnection to(toPath);
    if (!to.opened())
        return failed(to.errorText());
    to.exec("PRAGMA journal_mode=OFF");
    to.exec("PRAGMA synchronous=OFF");
    OnlineBackup backup(to.get(), from.get());
    if (!backup.get())
        return failed(to.errorText());

    int rc;
    int lastRemaining = -1;
    bool inOneStep = false;
    int waited = 0;
    do {
        if (cancelled && cancelled())
            return {RegisterCopyEnd::Kind::Cancelled, {}};
        rc = sqlite3_backup_step(backup.get(), inOneStep ? -1 : kPagesPerStep);
        const int remaining = sqlite3_backup_remaining(backup.get());
        const int pages = std::max(1, sqlite3_backup_pagecount(backup.get()));
        // Remaining pages grow when the library started over: of 1000 pages, 744 then 488 remain,
        // and a restart shows 744 again. The next step then asks for -1, all pages at once.
        if (rc == SQLITE_OK && lastRemaining >= 0 && remaining > lastRemaining)
            inOneStep = true;
        lastRemaining = remaining;
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            // The pauses add up over the whole copy and are not reset by a successful step: 500 of
            // 20 ms use up the wait.
            if (waited >= kBusyWaitMs)
                break;
            sqlite3_sleep(kBusyPauseMs);
            waited += kBusyPauseMs;
        }
        if (progress)
            progress(pages - remaining, pages);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // The step's own code tells why: the destination's message is not set by a backup step.
    if (rc != SQLITE_DONE)
        return failed(QString::fromUtf8(sqlite3_errstr(rc)));
    // Finished here rather than in the destructor, which would drop the error code.
    if (const int end = backup.finish(); end != SQLITE_OK)
        return failed(QString::fromUtf8(sqlite3_errstr(end)));
    return {};
}
