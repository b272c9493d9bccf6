#include "platform/TaskThread.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <deque>

struct TaskThread::Queue {
    QMutex mutex;
    QWaitCondition wake;
    std::deque<std::function<void()>> tasks;
    bool ending = false;
    QThread* thread = nullptr;

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                QMutexLocker lock(&mutex);
                while (!ending && tasks.empty())
                    wake.wait(&mutex);
                if (tasks.empty())
                    return;
                task = std::move(tasks.front());
                tasks.pop_front();
            }
            try {
                task();
            } catch (...) {
                // A task reports its own failures; one that throws must not end the thread.
            }
        }
    }
};

TaskThread::TaskThread() : queue_(new Queue) {
    queue_->thread = QThread::create([q = queue_] { q->run(); });
    queue_->thread->start();
}

TaskThread::~TaskThread() {
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->ending = true;
    }
    queue_->wake.wakeOne();
    queue_->thread->wait();
    delete queue_->thread;
    delete queue_;
}

void TaskThread::post(std::function<void()> task) {
    {
        QMutexLocker lock(&queue_->mutex);
        queue_->tasks.push_back(std::move(task));
    }
    queue_->wake.wakeOne();
}

// Both are left to the end of the process on purpose: joining them from a static destructor
// would wait for a query of a file on a slow disk after the windows are gone.
TaskThread& TaskThread::storeThread() {
    static TaskThread* thread = new TaskThread;
    return *thread;
}

TaskThread& TaskThread::sortThread() {
    static TaskThread* thread = new TaskThread;
    return *thread;
}
