#include "pictures/ThumbnailCache.h"

#include "pictures/ThumbnailFile.h"
#include "platform/BackgroundWorker.h"

#include <QDir>
#include <QStandardPaths>

#include <mutex>

namespace {
// Memory for thumbnails, by their bytes: some thousands of the small ones.
constexpr qsizetype kMemoryBytes = 64 * 1024 * 1024;
// Requests beyond these are the oldest ones, of rows long scrolled past; they are dropped.
constexpr size_t kMaxQueued = 400;
} // namespace

// What the window's thread and the worker share: the paths to make, latest last, and what was made.
struct ThumbnailCache::Queue {
    std::mutex lock;
    std::vector<QString> wanted;
    std::vector<std::pair<QString, QImage>> made;
};

ThumbnailCache::ThumbnailCache(const QString& cacheFolder, int edge, QObject* parent)
    : QObject(parent), folder_(cacheFolder), edge_(edge), queue_(std::make_shared<Queue>()) {
    images_.setMaxCost(kMemoryBytes);
    worker_ = new BackgroundWorker(
        [queue = queue_, folder = folder_, edge](WorkerContext& context) {
            while (!context.cancellationPending()) {
                QString path;
                {
                    std::lock_guard guard(queue->lock);
                    if (queue->wanted.empty())
                        return WorkResult::done();
                    path = std::move(queue->wanted.back());
                    queue->wanted.pop_back();
                }
                QImage image = ThumbnailFile::make(path, folder, edge);
                bool first = false;
                {
                    std::lock_guard guard(queue->lock);
                    first = queue->made.empty();
                    queue->made.emplace_back(std::move(path), std::move(image));
                }
                // One call to the window's thread for what is made until it takes them.
                if (first)
                    context.reportProgress(0);
            }
            return WorkResult::cancelled();
        },
        this);
    connect(worker_, &BackgroundWorker::progressChanged, this, &ThumbnailCache::takeResults);
    connect(worker_, &BackgroundWorker::runWorkerCompleted, this, [this] {
        takeResults();
        startWorker();
    });
}

ThumbnailCache::~ThumbnailCache() {
    // The worker stops after the picture it is making; nothing of it reaches this object then.
    worker_->cancelAsync();
}

QString ThumbnailCache::userCacheFolder() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::CacheLocation))
        .filePath(QStringLiteral("thumbnails"));
}

ThumbnailCache::State ThumbnailCache::thumbnail(const QString& path, QImage* image) {
    if (const QImage* known = images_.object(path)) {
        if (known->isNull())
            return State::Unreadable;
        if (image)
            *image = *known;
        return State::Ready;
    }
    if (pending_.contains(path))
        return State::Pending;
    pending_.insert(path);
    {
        std::lock_guard guard(queue_->lock);
        queue_->wanted.push_back(path);
        if (queue_->wanted.size() > kMaxQueued) {
            const auto dropped = queue_->wanted.begin();
            pending_.remove(*dropped);
            queue_->wanted.erase(dropped);
        }
    }
    startWorker();
    return State::Missing;
}

void ThumbnailCache::want(const QSet<QString>& paths) {
    std::lock_guard guard(queue_->lock);
    std::erase_if(queue_->wanted, [&](const QString& path) {
        if (paths.contains(path))
            return false;
        pending_.remove(path);
        return true;
    });
}

void ThumbnailCache::forget() {
    images_.clear();
}

bool ThumbnailCache::isIdle() const {
    return pending_.isEmpty() && !worker_->isBusy();
}

void ThumbnailCache::startWorker() {
    if (worker_->isBusy())
        return;
    bool more = false;
    {
        std::lock_guard guard(queue_->lock);
        more = !queue_->wanted.empty();
    }
    if (more)
        worker_->runWorkerAsync();
}

void ThumbnailCache::takeResults() {
    std::vector<std::pair<QString, QImage>> made;
    {
        std::lock_guard guard(queue_->lock);
        made.swap(queue_->made);
    }
    for (auto& [path, image] : made) {
        // A request dropped meanwhile (or a forget) still gets what was made for it.
        pending_.remove(path);
        made_ << path;
        const qsizetype cost = std::max<qsizetype>(image.sizeInBytes(), 1);
        images_.insert(path, new QImage(std::move(image)), cost);
        emit ready(path);
    }
}
