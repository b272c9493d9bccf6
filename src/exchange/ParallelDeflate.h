#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads a file and deflates it into one raw deflate stream (what a ZIP entry of the deflate
// method holds), the pieces of the file compressed side by side on a few threads, and takes the
// CRC-32 and size of what it read.
//
// Deflating is what a backup of a large register spends its time on, and one thread deflates
// about as fast as a disk writes. Each piece is compressed with the end of the piece before as
// its dictionary (so the archive is hardly larger than one compressed in one go) and ends on a
// byte boundary without ending the stream, so the pieces joined in order are one stream; an
// empty last block ends it. Only a few pieces are in memory at a time.
class ParallelDeflate {
public:
    static constexpr qsizetype kPieceBytes = qsizetype(1) << 20;

    // threads 0: as many as the machine has to spare, at most four.
    ParallelDeflate(QString path, int level, int threads = 0);
    ~ParallelDeflate();
    ParallelDeflate(const ParallelDeflate&) = delete;
    ParallelDeflate& operator=(const ParallelDeflate&) = delete;

    // Opens the file and starts the threads; false with errorString() set when it cannot.
    bool open();
    // Up to max bytes of the stream; 0 at its end; -1 when the file could not be read.
    qint64 read(char* out, qint64 max);
    // Stops the threads and closes the file; open() starts over.
    void close();

    // Of the bytes of the file read and compressed so far: all of them once read() gave 0.
    quint32 crc() const { return crc_; }
    quint64 size() const { return size_; }
    QString errorString() const { return error_; }

private:
    struct Piece {
        QByteArray input;
        QByteArray dictionary; // the last 32 KiB of the piece before
        bool last = false;     // the empty piece that ends the stream
        QByteArray output;
        quint32 crc = 0;
        bool done = false;
        bool failed = false;
    };

    bool queueNextPiece();
    void work();
    void compress(Piece& piece, void* stream) const;

    QString path_;
    int level_;
    int threadCount_;
    QFile file_;
    QString error_;
    QByteArray previousTail_;
    bool inputEnded_ = false;
    bool queuedLast_ = false;
    quint32 crc_ = 0;
    quint64 size_ = 0;

    // The pieces in the stream's order, from the one being handed out on.
    std::deque<std::shared_ptr<Piece>> inOrder_;
    QByteArray current_;
    qsizetype currentAt_ = 0;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Piece>> waiting_; // not yet taken by a thread
    bool stop_ = false;
    std::vector<std::thread> threads_;
};
