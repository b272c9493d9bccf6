#include "windows/main/ResultSorter.h"

#include "platform/BackgroundWorker.h"
#include "platform/TaskThread.h"
#include "store/ParallelRows.h"

// What one background sort reads and writes; shared between the sorter and the sort thread.
struct ResultSorter::Job {
    std::shared_ptr<const std::vector<DBRecord>> rows;
    int column = 0;
    RowCompare compare = RowCompare::Bytes;
    bool descending = false;
    KeyOf keyOf;        // set: the rows go by it instead of the column
    Permutation within; // with keyOf: the order equal keys keep
    Permutation order;

    std::optional<Permutation> ordered(const std::function<bool()>& cancelled) const {
        if (!keyOf)
            return orderRows(*rows, column, compare, descending, cancelled);
        // Keyed by their places in `within`, so that equal keys keep them.
        const size_t n = rows->size();
        const bool ownOrder = within.size() == n;
        const auto rowAt = [&](size_t k) { return ownOrder ? size_t(within[k]) : k; };
        std::vector<RowKey> keys(n);
        ParallelRows::forEachPart(n, [&](size_t first, size_t last, unsigned) {
            for (size_t k = first; k < last; ++k) {
                const std::optional<qint64> key = keyOf((*rows)[rowAt(k)]);
                keys[k] = RowKey{key.value_or(0), quint32(k), !key};
            }
        });
        std::optional<Permutation> places = orderByKeys(std::move(keys), descending, cancelled);
        if (places)
            for (quint32& place : *places)
                place = quint32(rowAt(place));
        return places;
    }
};

ResultSorter::ResultSorter(QObject* parent) : QObject(parent) {}

ResultSorter::~ResultSorter() = default;

void ResultSorter::sort(std::shared_ptr<const std::vector<DBRecord>> rows, int column, RowCompare compare,
                        bool descending) {
    start(Job{std::move(rows), column, compare, descending, {}, {}, {}});
}

void ResultSorter::sortByKey(std::shared_ptr<const std::vector<DBRecord>> rows, Permutation within,
                             KeyOf keyOf, bool descending) {
    start(Job{std::move(rows), 0, RowCompare::Bytes, descending, std::move(keyOf), std::move(within), {}});
}

void ResultSorter::start(Job job) {
    cancel();
    if (!job.rows)
        return;
    if (qsizetype(job.rows->size()) <= backgroundFrom_) {
        if (std::optional<Permutation> order = job.ordered({}))
            emit sorted(*order);
        return;
    }
    job_ = std::make_shared<Job>(std::move(job));
    worker_ = BackgroundWorker::start(
        this,
        [job = job_](WorkerContext& ctx) {
            // The sort thread takes the rows over and lets go of them as soon as the order is made;
            // a result that was replaced meanwhile is then freed on the query thread.
            std::optional<Permutation> order = job->ordered([&ctx] { return ctx.cancellationPending(); });
            job->rows.reset();
            if (!order)
                return WorkResult::cancelled();
            job->order = std::move(*order);
            return WorkResult::done();
        },
        [this](const WorkResult& result) { finished(result); }, &TaskThread::sortThread());
}

void ResultSorter::cancel() {
    // The sort is asked to stop and its order never arrives.
    if (worker_)
        worker_->abandon();
    worker_ = nullptr;
    job_.reset();
}

void ResultSorter::finished(const WorkResult& result) {
    const std::shared_ptr<Job> job = std::move(job_);
    worker_ = nullptr;
    if (result.isDone() && job)
        emit sorted(job->order);
}
