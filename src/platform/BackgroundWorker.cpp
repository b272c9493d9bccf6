#include "platform/BackgroundWorker.h"

#include "platform/TaskThread.h"

#include <QPointer>
#include <QThread>

#include <condition_variable>
#include <exception>
#include <mutex>

namespace {

// How many pieces of work are running on their threads. Never destroyed: a thread still
// running at the program's end may count itself out after the statics are gone.
struct RunningWork {
    std::mutex lock;
    std::condition_variable ended;
    int count = 0;
};

RunningWork& runningWork() {
    static RunningWork* running = new RunningWork;
    return *running;
}

} // namespace

// Lives on the starting thread for the length of one run; the work posts to it, so the
// posts stay valid even after the BackgroundWorker itself is gone.
class WorkerRelay : public QObject {
    Q_OBJECT
public:
    QPointer<BackgroundWorker> owner;
};

struct BackgroundWorker::Shared : WorkerContext {
    std::atomic<bool> cancel{false};
    WorkerRelay* relay = nullptr;

    void reportProgress(int value) override {
        WorkerRelay* r = relay;
        QMetaObject::invokeMethod(
            r,
            [r, value] {
                if (r->owner)
                    emit r->owner->progressChanged(value);
            },
            Qt::QueuedConnection);
    }
    bool cancellationPending() const override { return cancel.load(std::memory_order_relaxed); }
};

BackgroundWorker::BackgroundWorker(Work work, QObject* parent) : QObject(parent), work_(std::move(work)) {}

BackgroundWorker::~BackgroundWorker() {
    if (shared_)
        shared_->cancel = true;
}

bool BackgroundWorker::cancellationPending() const {
    return shared_ && shared_->cancellationPending();
}

BackgroundWorker* BackgroundWorker::start(QObject* owner, Work work, Completed completed,
                                          TaskThread* thread) {
    auto* worker = new BackgroundWorker(std::move(work), owner);
    worker->oneShot_ = true;
    worker->setThread(thread);
    // The owner as context: the handler never runs once the owner is gone.
    connect(worker, &BackgroundWorker::runWorkerCompleted, owner ? owner : worker, std::move(completed));
    worker->runWorkerAsync();
    return worker;
}

void BackgroundWorker::abandon() {
    if (busy_ && shared_) {
        shared_->cancel = true;
        // Detached now, not when the deferred delete runs: a report already queued finds no one.
        shared_->relay->owner = nullptr;
        busy_ = false;
    }
    deleteLater();
}

void BackgroundWorker::cancelAsync() {
    if (busy_ && shared_)
        shared_->cancel = true;
}

bool BackgroundWorker::runWorkerAsync() {
    if (busy_)
        return false;
    busy_ = true;

    auto shared = std::make_shared<Shared>();
    shared->relay = new WorkerRelay;
    shared->relay->owner = this;
    shared_ = shared;

    {
        std::lock_guard guard(runningWork().lock);
        ++runningWork().count;
    }
    auto body = [shared, work = work_] {
        WorkResult result;
        try {
            result = work(*shared);
        } catch (const std::exception& e) {
            result = WorkResult::error(QString::fromUtf8(e.what()));
        } catch (...) {
            result = WorkResult::error(QStringLiteral("unknown failure"));
        }
        WorkerRelay* r = shared->relay;
        QMetaObject::invokeMethod(
            r,
            [r, result] {
                if (BackgroundWorker* owner = r->owner) {
                    owner->busy_ = false;
                    emit owner->runWorkerCompleted(result);
                    // The handler may have deleted or abandoned the worker already.
                    if (r->owner && r->owner->oneShot_)
                        r->owner->deleteLater();
                }
                r->deleteLater();
            },
            Qt::QueuedConnection);
        RunningWork& running = runningWork();
        std::lock_guard guard(running.lock);
        --running.count;
        running.ended.notify_all();
    };
    if (thread_) {
        thread_->post(std::move(body));
        return true;
    }
    QThread* thread = QThread::create(std::move(body));
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return true;
}

bool BackgroundWorker::waitForRunningWork(std::chrono::milliseconds timeout) {
    RunningWork& running = runningWork();
    std::unique_lock guard(running.lock);
    return running.ended.wait_for(guard, timeout, [&] { return running.count == 0; });
}

#include "BackgroundWorker.moc"
