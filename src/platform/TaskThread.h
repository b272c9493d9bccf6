#pragma once

#include <functional>

// One long-lived thread that runs the tasks posted to it one after the other, in order.
//
// The store runs its queries here and lets go of their results here: all rows of every search
// are then allocated and freed by the same thread, so the C library's heap reuses the space of
// the last result for the next one instead of keeping both resident, and freeing a large result
// costs the user-interface thread nothing. Tasks must not block on the thread that posted them.
class TaskThread {
public:
    TaskThread();
    // Runs what is queued, then ends the thread.
    ~TaskThread();
    TaskThread(const TaskThread&) = delete;
    TaskThread& operator=(const TaskThread&) = delete;

    void post(std::function<void()> task);

    // The thread of the store's queries (made on first use, kept until the program ends).
    static TaskThread& storeThread();
    // The thread that puts listed rows in order (made on first use, kept until the program ends).
    static TaskThread& sortThread();

private:
    struct Queue;
    Queue* queue_;
};
