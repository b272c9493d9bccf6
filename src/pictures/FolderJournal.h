#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

// The list a piece of work on the picture folder keeps there while it runs (a save's new
// files, a delete's moves): written whole and durably before the work touches a file, removed
// once the work has settled them. A lock beside the list, held for as long as the work runs,
// keeps its list from being taken for one that a killed piece of work left, by this program or
// another instance of it; only a lock whose process has ended is stale.
class FolderJournal {
public:
    // Binds to a new list "<prefix><unique>.list" in the folder; nothing is written yet.
    FolderJournal(const QString& folder, const QString& prefix);
    ~FolderJournal();
    FolderJournal(const FolderJournal&) = delete;
    FolderJournal& operator=(const FolderJournal&) = delete;

    // Writes the list: the first time, after taking the lock (given up again if the list could
    // not be written); later, in place of the last, whole (a kill meanwhile leaves the one or
    // the other). False, with the reason for the user, when it could not.
    bool write(const QByteArray& text, QString* error);
    // The work is settled: the list and its lock go.
    void finish();
    // Whether the lock is held (the list was written).
    bool held() const { return lock_ != nullptr; }

    // Hands each list in the folder under the prefix that no running work holds to `settle`
    // (with its path; a lock without its list, left by work killed before it wrote it, comes
    // with the path of a list that does not exist), and removes the list where settle says it
    // is settled; the others stay for the next time.
    static void settleLeftovers(const QString& folder, const QString& prefix,
                                const std::function<bool(const QString& listPath)>& settle);

    // "The picture folder cannot be written", for the user, naming the folder.
    static QString notWritable(const QString& folder);

private:
    QString path_;
    std::unique_ptr<QLockFile> lock_;
};
