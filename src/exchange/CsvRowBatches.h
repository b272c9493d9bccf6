#pragma once

#include "exchange/CsvImport.h"
#include "store/DbMNG.h"

#include <QByteArrayView>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Rows of a CSV file in UTF-8, in table order, as many as fit a batch.
struct CsvRowBatch {
    static constexpr int kStride = DbMNG::CULUM_MAX_NUM + 1;

    std::string text;            // the values of all rows, one after the other
    std::vector<size_t> offsets; // kStride for each row: where each value begins, then where the row ends
    qint64 refused = 0;          // lines refused among those the batch covers

    size_t rows() const { return offsets.size() / kStride; }
    QByteArrayView value(size_t row, int column) const {
        const size_t at = row * kStride + size_t(column);
        return QByteArrayView(text.data() + offsets[at], qsizetype(offsets[at + 1] - offsets[at]));
    }
};

// Reads, checks and turns into UTF-8 the rows of a CSV file on a thread of its own, and hands
// them over in batches through a short queue: the reading of the file and the writing of its
// rows overlap, in memory for a few batches only.
class CsvRowBatches {
public:
    // Starts reading the plan's file, the lines refused as the plan's read refused them.
    explicit CsvRowBatches(const CsvImportPlan& plan);
    // Stops the reading thread and waits for it.
    ~CsvRowBatches();
    CsvRowBatches(const CsvRowBatches&) = delete;
    CsvRowBatches& operator=(const CsvRowBatches&) = delete;

    // The next batch, waiting for it; null at the end, when error() tells whether it failed.
    std::unique_ptr<CsvRowBatch> next();
    QString error() const;

private:
    void produce(const CsvImportPlan& plan);
    // False once the reader is to stop.
    bool push(std::unique_ptr<CsvRowBatch> batch);
    void finish(const QString& error);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<CsvRowBatch>> queue_;
    bool finished_ = false;
    bool stop_ = false;
    QString error_;
    std::thread thread_;
};
