#pragma once

#include "platform/BackgroundWorker.h"

#include <QList>

#include <functional>

// What a piece of work sees of its worker, for work run directly on the test's thread: every
// progress report is kept, and cancellation is asked for once a condition on them holds.
class TestWorkerContext : public WorkerContext {
public:
    void reportProgress(int value) override {
        reports.append(value);
        if (cancelWhen && cancelWhen(value))
            cancel = true;
    }
    bool cancellationPending() const override { return cancel; }

    QList<int> reports;
    bool cancel = false;
    std::function<bool(int)> cancelWhen;
};
