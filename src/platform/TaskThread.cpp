#include "TaskThread.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

struct TaskThread::Queue {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    bool ending = false;
    std::thread thread;

    void run() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex);
                wake.wait(lock, [this] { return ending || !tasks.empty(); });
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
    queue_->thread = std::thread([q = queue_] { q->run(); });
}

TaskThread::~TaskThread() {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->ending = true;
    }
    queue_->wake.notify_one();
    queue_->thread.join();
    delete queue_;
}

void TaskThread::post(std::function<void()> task) {
    {
        std::lock_guard lock(queue_->mutex);
        queue_->tasks.push_back(std::move(task));
    }
    queue_->wake.notify_one();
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
