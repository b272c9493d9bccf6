#pragma once

#include <QString>

#include <functional>

// How a copy of a register ended; technical holds the library's words on a failure.
struct RegisterCopyEnd {
    enum class Kind { Done, Cancelled, SourceUnopened, CopyFailed };
    Kind kind = Kind::Done;
    QString technical;
};

// Copies a register into a new file page by page while other connections may go on writing to
// it. A write of another connection in between makes the library start over; the copy then
// finishes in one step, so that a busy register cannot keep it from ending. A writer's lock is
// waited for a while in all. cancelled is asked before each step; progress gets the pages copied
// of all pages after each. The new file is a scratch copy for the caller to read and remove (a
// backup's archive is what gets flushed to the disk): it is written without a journal and
// without a flush of its own.
RegisterCopyEnd copyRegister(const QString& fromPath, const QString& toPath,
                             const std::function<bool()>& cancelled,
                             const std::function<void(int copied, int pages)>& progress);
