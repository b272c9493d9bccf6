#include "windows/main/ResultSorter.h"

#include "platform/BackgroundWorker.h"
#include "platform/TaskThread.h"

// What one background sort reads and writes; shared between the sorter and the sort thread.
struct ResultSorter::Job {
    std::shared_ptr<const std::vector<DBRecord>> rows;
    int column = 0;
    RowCompare compare = RowCompare::Bytes;
    bool descending = false;
    Permutation order;
};

ResultSorter::ResultSorter(QObject* parent) : QObject(parent) {}

ResultSorter::~ResultSorter() = default;

void ResultSorter::sort(std::shared_ptr<const std::vector<DBRecord>> rows, int column, RowCompare compare,
                        bool descending) {
    cancel();
    if (!rows)
        return;
    if (qsizetype(rows->size()) <= backgroundFrom_) {
        if (std::optional<Permutation> order = orderRows(*rows, column, compare, descending))
            emit sorted(*order);
        return;
    }
    job_ = std::make_shared<Job>(Job{std::move(rows), column, compare, descending, {}});
    worker_ = BackgroundWorker::start(
        this,
        [job = job_](WorkerContext& ctx) {
            // The sort thread takes the rows over and lets go of them as soon as the order is made;
            // a result that was replaced meanwhile is then freed on the query thread.
            const std::shared_ptr<const std::vector<DBRecord>> rows = std::move(job->rows);
            std::optional<Permutation> order = orderRows(*rows, job->column, job->compare, job->descending,
                                                         [&ctx] { return ctx.cancellationPending(); });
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
