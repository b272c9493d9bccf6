#pragma once

#include <QThread>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <vector>

// Work over the rows of a large result, split among a few threads. A result's rows lie all
// over the heap, so a pass that reads one value per row waits on memory far more than it
// computes; several threads wait side by side.
namespace ParallelRows {

// Below this many rows one thread is done before several would have started.
constexpr size_t kRowsPerThread = 50000;
constexpr unsigned kMaxThreads = 4;

inline unsigned threadsFor(size_t rows) {
    const unsigned machine = unsigned(std::max(1, QThread::idealThreadCount()));
    return unsigned(std::clamp<size_t>(rows / kRowsPerThread, 1, std::min(machine, kMaxThreads)));
}

// The first row of part p when n rows are split into `parts` nearly equal parts.
inline size_t boundary(size_t n, unsigned parts, unsigned p) {
    return n * p / parts;
}

// Runs job(part) for every part, each on a thread of its own (the first on the caller's); the
// first exception thrown by any of them is thrown again here once all have ended.
template <typename Job> void onThreads(unsigned parts, const Job& job) {
    std::vector<std::exception_ptr> failures(parts);
    std::vector<std::unique_ptr<QThread>> threads;
    for (unsigned p = 1; p < parts; ++p) {
        threads.emplace_back(QThread::create([&, p] {
            try {
                job(p);
            } catch (...) {
                failures[p] = std::current_exception();
            }
        }));
        threads.back()->start();
    }
    try {
        job(0);
    } catch (...) {
        failures[0] = std::current_exception();
    }
    for (const std::unique_ptr<QThread>& t : threads)
        t->wait();
    for (const std::exception_ptr& f : failures)
        if (f)
            std::rethrow_exception(f);
}

// Runs job(first, last, part) over the rows [0, n) split into parts; returns the number of parts.
template <typename Job> unsigned forEachPart(size_t n, const Job& job) {
    const unsigned parts = threadsFor(n);
    onThreads(parts, [&](unsigned p) { job(boundary(n, parts, p), boundary(n, parts, p + 1), p); });
    return parts;
}

// How far ahead of the row it reads a pass asks for the next rows' memory.
constexpr size_t kPrefetchAhead = 8;

} // namespace ParallelRows
