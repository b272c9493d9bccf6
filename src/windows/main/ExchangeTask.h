#pragma once

#include "platform/BackgroundWorker.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QWidget;
class WorkProgressDialog;

// Runs the main window's exchange work (CSV export and import, backup, restore) in the
// background, one piece at a time, with a progress dialog and its cancel button. The window
// stays usable meanwhile.
class ExchangeTask : public QObject {
    Q_OBJECT
public:
    // The dialog's text for a progress report of the work.
    using ProgressText = std::function<QString(int value)>;
    using Finished = std::function<void(const WorkResult&)>;

    explicit ExchangeTask(QWidget* window);
    ~ExchangeTask() override;

    bool isBusy() const { return !worker_.isNull(); }
    // True (after telling the user) while a piece of work runs.
    bool refuseWhileBusy() const;

    // Starts work; its progress reports run the bar from 0 to maximum (0: no measure). finished
    // is called on this thread once the work has ended, after the dialog has gone.
    void start(const QString& caption, int maximum, ProgressText text, BackgroundWorker::Work work,
               Finished finished);
    // Asks the running work to stop and waits for its end (its finished handler is not called).
    void cancelAndWait();

    // The dialog of the running work, nullptr while idle.
    WorkProgressDialog* dialog() const { return dialog_; }

    // Tests: every piece of work calls gate on its own thread before it begins, so that a test
    // can act while the work surely runs (a small register is written faster than a click).
    static void setStartGateForTesting(std::function<void(WorkerContext&)> gate);

signals:
    // A piece of work ended and its finished handler has returned without starting another.
    void idle();

private:
    QWidget* window_;
    QPointer<BackgroundWorker> worker_;
    WorkProgressDialog* dialog_ = nullptr;
    bool dropCompletion_ = false;
};
