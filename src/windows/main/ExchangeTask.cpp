/*
 * Runs one piece of background work at a time and ties it to a progress dialog. worker_ is set
 * from start() until the work's completion and is what isBusy() reads; dialog_ lives for the same
 * span. The completion clears both, then calls the caller's handler, and emits idle unless that
 * handler has started more work.
 */
#include "windows/main/ExchangeTask.h"

#include "windows/common/UserDialogs.h"
#include "windows/common/WorkProgressDialog.h"

#include <QEventLoop>
#include <QProgressBar>
#include <QWidget>

ExchangeTask::ExchangeTask(QWidget* window) : QObject(window), window_(window) {}

ExchangeTask::~ExchangeTask() {
    // The worker, a child, goes with this task: its work is asked to stop and ends on its own.
    delete dialog_;
}

bool ExchangeTask::refuseWhileBusy() const {
    if (!isBusy())
        return false;
    showMessage(window_, QStringLiteral("ほかの処理を実行中です。終わってからもう一度実行してください。"),
                QStringLiteral("処理中"), Msg::Buttons::Ok, Msg::Icon::Warning);
    return true;
}

namespace {
std::function<void(WorkerContext&)>& startGate() {
    static std::function<void(WorkerContext&)> gate;
    return gate;
}
} // namespace

void ExchangeTask::setStartGateForTesting(std::function<void(WorkerContext&)> gate) {
    startGate() = std::move(gate);
}

void ExchangeTask::start(const QString& caption, int maximum, ProgressText text, BackgroundWorker::Work work,
                         Finished finished) {
    Q_ASSERT(!isBusy());
    dropCompletion_ = false;
    if (startGate()) {
        // The gate is copied into the work, so replacing it later does not affect work that has
        // already started.
        work = [gate = startGate(), work = std::move(work)](WorkerContext& context) {
            gate(context);
            return work(context);
        };
    }
    dialog_ = new WorkProgressDialog(window_, caption);
    dialog_->setMaximum(maximum);
    dialog_->setValue(0);
    dialog_->setText(text(0));
    auto completed = [this, finished = std::move(finished)](const WorkResult& result) {
        // Cleared before the handler runs, so isBusy() is false there and start() can be called
        // again.
        worker_ = nullptr;
        delete dialog_;
        dialog_ = nullptr;
        if (!dropCompletion_)
            finished(result);
        // A handler may have started the next step of its command.
        if (!isBusy())
            emit idle();
    };
    // Reports are queued: those of the work started here arrive after the connections below.
    worker_ = BackgroundWorker::start(this, std::move(work), std::move(completed));
    connect(dialog_, &WorkProgressDialog::cancelRequested, worker_, &BackgroundWorker::cancelAsync);
    connect(worker_, &BackgroundWorker::progressChanged, dialog_, [this, text](int value) {
        dialog_->setValue(value);
        // Once a stop is requested, the dialog's own "stopping" text must not be overwritten by a
        // late report.
        if (!worker_->cancellationPending())
            dialog_->setText(text(value));
    });
    dialog_->show();
}

void ExchangeTask::cancelAndWait() {
    if (!isBusy())
        return;
    // The completion still cleans up and emits idle, which ends the loop below, but it skips the
    // handler, so no follow-up step starts.
    dropCompletion_ = true;
    worker_->cancelAsync();
    QEventLoop loop;
    connect(this, &ExchangeTask::idle, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}
