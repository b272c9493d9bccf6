#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

class TaskThread;

// How one piece of background work ended.
struct WorkResult {
    enum class Outcome { Done, Cancelled, Error };

    Outcome outcome = Outcome::Done;
    QString message; // the error's text; empty unless outcome is Error

    static WorkResult done() { return {}; }
    static WorkResult cancelled() { return {Outcome::Cancelled, {}}; }
    static WorkResult error(const QString& text) { return {Outcome::Error, text}; }

    bool isDone() const { return outcome == Outcome::Done; }
    bool isCancelled() const { return outcome == Outcome::Cancelled; }
    bool isError() const { return outcome == Outcome::Error; }
};

// What the work sees of its worker while it runs on the other thread.
class WorkerContext {
public:
    virtual ~WorkerContext() = default;
    // Posts a progress report to the thread that started the work; returns at once.
    virtual void reportProgress(int value) = 0;
    virtual bool cancellationPending() const = 0;
};

// Runs one piece of work on a thread of its own. Progress reports and the completion are
// delivered queued, on the thread that started the work, so handlers may touch widgets.
//
// The work must not reach into objects that may die before it ends: it owns (or shares) what
// it writes. Destroying the worker while its work runs asks the work to stop and detaches it:
// the work finishes on its own and its completion is dropped.
//
// Work done once (a fetch, a sort, an export) is started with start(), which makes a worker
// that goes by itself; a worker made directly can run its work again and again.
class BackgroundWorker : public QObject {
    Q_OBJECT
public:
    using Work = std::function<WorkResult(WorkerContext&)>;
    using Completed = std::function<void(const WorkResult&)>;

    explicit BackgroundWorker(Work work, QObject* parent = nullptr);
    ~BackgroundWorker() override;

    // Starts work once on a worker of its own, a child of owner, on thread (nullptr: a new
    // thread). Once the work has ended, completed is called on this thread and the worker
    // deletes itself; neither happens once owner has gone or the worker was abandoned. The
    // worker gives progress reports and cancellation meanwhile: hold it in a QPointer, which
    // is cleared when it goes.
    static BackgroundWorker* start(QObject* owner, Work work, Completed completed,
                                   TaskThread* thread = nullptr);

    // Asks the work to stop and drops whatever it still reports: no progress or completion
    // arrives from now on. The worker is deleted when control returns to the event loop (so a
    // handler of its own signal may call this); the work ends on its own.
    void abandon();

    // Runs every later start on that long-lived thread (not owned) instead of a thread of its
    // own; nullptr: a new thread for each run.
    void setThread(TaskThread* thread) { thread_ = thread; }

    // Starts the work; false (and nothing started) while an earlier run is still busy.
    bool runWorkerAsync();
    void cancelAsync();
    bool isBusy() const { return busy_; }
    bool cancellationPending() const;

    // Waits until every piece of work of every worker has returned, at most for the timeout;
    // false when some is still running. For the end of the program, after the work was asked
    // to stop, so that none runs on while the program tears down.
    static bool waitForRunningWork(std::chrono::milliseconds timeout);

signals:
    void progressChanged(int value);
    void runWorkerCompleted(const WorkResult& result);

private:
    struct Shared;

    Work work_;
    std::shared_ptr<Shared> shared_;
    TaskThread* thread_ = nullptr;
    bool busy_ = false;
    bool oneShot_ = false; // made by start(): deletes itself after its completion
};
