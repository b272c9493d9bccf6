/*
 * Runs one thread that reads the CSV file, turns each accepted row into UTF-8 and queues the rows
 * in batches for the caller of next(). One mutex guards the queue, the two flags and the error,
 * and one condition variable wakes both sides: the caller when a batch or the end arrives, the
 * reading thread when there is room or a stop. Each return from the reading goes through finish(),
 * without which next() would wait for ever.
 */
#include "exchange/CsvRowBatches.h"

#include "exchange/CsvLines.h"

#include <QFile>

namespace {
// A batch holds this many rows or this much text, whichever comes first; this many wait.
constexpr size_t kBatchRows = 256;
constexpr size_t kBatchBytes = 4 << 20;
constexpr size_t kQueuedBatches = 4;
} // namespace

CsvRowBatches::CsvRowBatches(const CsvImportPlan& plan) {
    // The plan is captured by value, so the thread does not depend on the caller's object staying
    // alive.
    thread_ = std::thread([this, plan] { produce(plan); });
}

CsvRowBatches::~CsvRowBatches() {
    {
        const std::lock_guard lock(mutex_);
        stop_ = true;
    }
    // Wakes a push() blocked on a full queue, which would otherwise never return and leave join()
    // hanging.
    changed_.notify_all();
    thread_.join();
}

std::unique_ptr<CsvRowBatch> CsvRowBatches::next() {
    std::unique_lock lock(mutex_);
    // Batches still queued when finished_ is set are handed out first; null comes only once the
    // queue is empty.
    changed_.wait(lock, [this] { return !queue_.empty() || finished_; });
    if (queue_.empty())
        return nullptr;
    std::unique_ptr<CsvRowBatch> batch = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    changed_.notify_all();
    return batch;
}

QString CsvRowBatches::error() const {
    const std::lock_guard lock(mutex_);
    return error_;
}

bool CsvRowBatches::push(std::unique_ptr<CsvRowBatch> batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return queue_.size() < kQueuedBatches || stop_; });
    if (stop_)
        return false;
    queue_.push_back(std::move(batch));
    lock.unlock();
    changed_.notify_all();
    return true;
}

void CsvRowBatches::finish(const QString& error) {
    {
        const std::lock_guard lock(mutex_);
        finished_ = true;
        error_ = error;
    }
    changed_.notify_all();
}

void CsvRowBatches::produce(const CsvImportPlan& plan) {
    QFile file(plan.csvPath);
    bool bom = false;
    if (const WorkResult r = openCsvFile(file, bom); !r.isDone())
        return finish(r.message);
    CsvReader reader(file);
    CsvRecord header;
    if (!reader.next(header))
        return finish(csvChangedMessage());
    CsvLines lines(reader, plan.target);
    CsvLine line;
    const CsvTextDecoder decoder(plan.encoding);
    auto batch = std::make_unique<CsvRowBatch>();
    for (;;) {
        lines.next(line);
        if (line.kind == CsvLine::Kind::End)
            break;
        if (line.kind == CsvLine::Kind::Fatal)
            return finish(reader.readError().isEmpty() ? csvChangedMessage() : line.reason);
        if (line.kind == CsvLine::Kind::Refused) {
            ++batch->refused;
            continue;
        }
        // Each row has kStride offsets of its own: if a batch's first two values take 3 and 2
        // bytes, its offsets begin 0, 3, 5.
        const size_t base = batch->offsets.size();
        batch->offsets.resize(base + CsvRowBatch::kStride);
        for (int i = 0; i < DbMNG::CULUM_MAX_NUM; ++i) {
            batch->offsets[base + size_t(i)] = batch->text.size();
            if (!decoder.appendUtf8(line.values[size_t(i)], batch->text))
                return finish(csvChangedMessage());
        }
        batch->offsets[base + DbMNG::CULUM_MAX_NUM] = batch->text.size();
        if (batch->rows() >= kBatchRows || batch->text.size() >= kBatchBytes) {
            if (!push(std::move(batch)))
                return finish({});
            batch = std::make_unique<CsvRowBatch>();
        }
    }
    // A last batch without rows is still sent if it counts refused lines, or that count would be
    // lost.
    if ((batch->rows() > 0 || batch->refused > 0) && !push(std::move(batch)))
        return finish({});
    finish({});
}
