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
class BackgroundWorker : public QObject {
    Q_OBJECT
public:
    using Work = std::function<WorkResult(WorkerContext&)>;

    explicit BackgroundWorker(Work work, QObject* parent = nullptr);
    ~BackgroundWorker() override;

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
};
