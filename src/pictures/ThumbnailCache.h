#pragma once

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class BackgroundWorker;

// The thumbnails of picture files for the window that lists them. thumbnail() answers at once
// from memory; a picture not made yet is asked for, made on a worker thread (or read from the
// cache folder, where each is kept under its file's path, size and time) and told by ready().
// The latest requests are made first, and want() drops those of rows no longer near the screen,
// so that scrolling far never leaves a queue of pictures nobody sees behind it.
class ThumbnailCache : public QObject {
    Q_OBJECT
public:
    // Thumbnails at most edge pixels wide and high, kept in cacheFolder (empty: on disk nowhere).
    explicit ThumbnailCache(const QString& cacheFolder, int edge, QObject* parent = nullptr);
    ~ThumbnailCache() override;

    // The user's cache folder for thumbnails.
    static QString userCacheFolder();

    int edge() const { return edge_; }

    enum class State { Missing, Pending, Ready, Unreadable };
    // What is known of the file's thumbnail; Missing asks for it (once). image is set when Ready.
    State thumbnail(const QString& path, QImage* image = nullptr);
    // Only these paths are still wanted: requests for any other are dropped before they are made.
    void want(const QSet<QString>& paths);
    // Forgets what memory holds, so that the next asking looks at the files again (a file
    // changed since shows its new picture; the folder's copy of the old one is not used).
    void forget();

    // For tests and figures: the paths whose thumbnails were made or read, since the start.
    const QStringList& madePaths() const { return made_; }
    bool isIdle() const;

signals:
    // The thumbnail of that path is known now (ready or unreadable).
    void ready(const QString& path);

private:
    struct Queue;
    void startWorker();
    void takeResults();

    QString folder_;
    int edge_;
    std::shared_ptr<Queue> queue_;
    BackgroundWorker* worker_ = nullptr;
    // Made thumbnails by path; a null image for a file missing or unreadable.
    QCache<QString, QImage> images_;
    QSet<QString> pending_;
    QStringList made_;
};
