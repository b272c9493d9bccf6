/*
 * Cuts the file into pieces, compresses them on worker threads and hands the results out in file
 * order. The thread that calls read() also reads the file: it puts each piece both in waiting_,
 * where a free worker takes it, and in inOrder_, whose front it waits for. The mutex guards
 * waiting_, stop_ and each piece's done flag; once done is seen under it, the piece's results
 * belong to the reading thread. open() must come before read().
 */
#include "exchange/ParallelDeflate.h"

#include <QThread>

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {
// Deflate refers back at most this far: all of a dictionary it can use.
constexpr qsizetype kWindowBytes = 32 * 1024;
constexpr int kMaxThreads = 4;

// With 8 cores this gives 7 cut to 4, with one core 0 raised to 1; a positive number asked for is
// taken as it is, even above kMaxThreads.
int threadsToUse(int asked) {
    if (asked > 0)
        return asked;
    // One core stays with the reading and writing thread.
    return std::clamp(QThread::idealThreadCount() - 1, 1, kMaxThreads);
}
} // namespace

ParallelDeflate::ParallelDeflate(QString path, int level, int threads)
    : path_(std::move(path)), level_(level), threadCount_(threadsToUse(threads)) {}

ParallelDeflate::~ParallelDeflate() {
    close();
}

bool ParallelDeflate::open() {
    // Joins the threads of an earlier run, so that the members below can be reset without the
    // lock.
    close();
    file_.setFileName(path_);
    if (!file_.open(QIODevice::ReadOnly)) {
        error_ = file_.errorString();
        return false;
    }
    error_.clear();
    previousTail_.clear();
    inputEnded_ = false;
    queuedLast_ = false;
    crc_ = quint32(crc32(0, nullptr, 0));
    size_ = 0;
    current_.clear();
    currentAt_ = 0;
    stop_ = false;
    for (int i = 0; i < threadCount_; ++i)
        threads_.emplace_back([this] { work(); });
    return true;
}

void ParallelDeflate::close() {
    {
        const std::lock_guard lock(mutex_);
        // A worker in the middle of a piece finishes it before it sees stop_; pieces not yet taken
        // are dropped.
        stop_ = true;
        waiting_.clear();
    }
    changed_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    threads_.clear();
    inOrder_.clear();
    file_.close();
}

bool ParallelDeflate::queueNextPiece() {
    auto piece = std::make_shared<Piece>();
    if (!inputEnded_) {
        piece->input.resize(kPieceBytes);
        const qint64 got = file_.read(piece->input.data(), kPieceBytes);
        if (got < 0) {
            error_ = file_.errorString();
            return false;
        }
        piece->input.resize(qsizetype(got));
        // Only a read of 0 bytes ends the input, so 2.5 MiB give pieces of 1, 1 and 0.5 MiB, then
        // the empty last one.
        inputEnded_ = got == 0;
    }
    piece->last = inputEnded_;
    queuedLast_ = piece->last;
    if (piece->last) {
        piece->input.clear();
    } else {
        // The dictionary is uncompressed input, so a piece need not wait for the one before it to
        // be compressed.
        piece->dictionary = previousTail_;
        previousTail_ = piece->input.right(kWindowBytes);
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(piece);
    }
    changed_.notify_all();
    inOrder_.push_back(std::move(piece));
    return true;
}

qint64 ParallelDeflate::read(char* out, qint64 max) {
    // A few pieces ahead for each thread, so that none waits while the stream is handed out.
    const size_t ahead = size_t(threadCount_) * 2 + 1;
    for (;;) {
        while (inOrder_.size() < ahead && !queuedLast_)
            if (!queueNextPiece())
                return -1;
        if (currentAt_ < current_.size()) {
            const qint64 n = std::min<qint64>(max, current_.size() - currentAt_);
            std::memcpy(out, current_.constData() + currentAt_, size_t(n));
            currentAt_ += qsizetype(n);
            return n;
        }
        if (inOrder_.empty())
            return 0;
        const std::shared_ptr<Piece> next = inOrder_.front();
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return next->done; });
        }
        inOrder_.pop_front();
        if (next->failed) {
            error_ = QStringLiteral("deflate failed");
            return -1;
        }
        // Combining needs the length of the second part; the empty last piece has length 0 and CRC
        // 0 and changes nothing.
        crc_ = quint32(crc32_combine(crc_, next->crc, z_off_t(next->input.size())));
        size_ += quint64(next->input.size());
        current_ = std::move(next->output);
        currentAt_ = 0;
    }
}

void ParallelDeflate::work() {
    z_stream stream{};
    // Raw deflate (no zlib header), as a ZIP entry holds it.
    const bool ready = deflateInit2(&stream, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    for (;;) {
        std::shared_ptr<Piece> piece;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
            if (stop_)
                break;
            piece = std::move(waiting_.front());
            waiting_.pop_front();
        }
        // A thread whose zlib setup failed still marks its pieces done, or read() would wait for
        // ever.
        if (ready)
            compress(*piece, &stream);
        else
            piece->failed = true;
        {
            const std::lock_guard lock(mutex_);
            piece->done = true;
        }
        changed_.notify_all();
    }
    if (ready)
        deflateEnd(&stream);
}

void ParallelDeflate::compress(Piece& piece, void* streamState) const {
    auto& stream = *static_cast<z_stream*>(streamState);
    piece.crc =
        quint32(crc32(0, reinterpret_cast<const Bytef*>(piece.input.constData()), uInt(piece.input.size())));
    // The reset clears the history of the thread's previous piece, so it comes before the
    // dictionary, which in turn must be set before any input is compressed.
    if (deflateReset(&stream) != Z_OK ||
        (!piece.dictionary.isEmpty() &&
         deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(piece.dictionary.constData()),
                              uInt(piece.dictionary.size())) != Z_OK)) {
        piece.failed = true;
        return;
    }
    // Room for the worst case and the flush's few bytes.
    piece.output.resize(qsizetype(deflateBound(&stream, uLong(piece.input.size()))) + 64);
    stream.next_in = reinterpret_cast<Bytef*>(piece.input.data());
    stream.avail_in = uInt(piece.input.size());
    stream.next_out = reinterpret_cast<Bytef*>(piece.output.data());
    stream.avail_out = uInt(piece.output.size());
    const int flush = piece.last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        const int rc = deflate(&stream, flush);
        if (rc == Z_STREAM_END)
            break;
        // Z_BUF_ERROR only says that no progress was possible; the checks below tell a complete
        // flush from a full buffer.
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            piece.failed = true;
            return;
        }
        // A sync flush is complete once all input is taken and room is left over.
        if (!piece.last && stream.avail_in == 0 && stream.avail_out > 0)
            break;
        if (stream.avail_out > 0) { // no progress with room to spare
            piece.failed = true;
            return;
        }
        // The buffer is full here, so writing goes on at its old end: 1000 bytes grow to 2000 and
        // next_out points at byte 1000. The pointer is taken anew because resize() may move the
        // data.
        const qsizetype used = piece.output.size();
        piece.output.resize(used * 2);
        stream.next_out = reinterpret_cast<Bytef*>(piece.output.data() + used);
        stream.avail_out = uInt(piece.output.size() - used);
    }
    piece.output.resize(qsizetype(stream.next_out - reinterpret_cast<Bytef*>(piece.output.data())));
}
