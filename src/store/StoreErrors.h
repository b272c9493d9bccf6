#pragma once

#include <QString>

#include <optional>

struct RegisterProblem;

// What a failed operation on a record file tells the user: a Japanese sentence that says what
// happened and what to do, then the library's own reason (English) on a second line at most.
// The store's user-facing texts are all made here; the library's words never come first.
namespace StoreErrors {

// A save that the library refused with this (extended) result code; auctionID: the record's.
QString saveFailed(int code, const QString& technical, const QString& dbFilePath,
                   const std::optional<QString>& auctionID);
// A file that cannot be read as a register.
QString notARegister(const QString& dbFilePath, const QString& technical);
// Why a register cannot be opened, by what its check found.
QString cannotOpen(const QString& dbFilePath, const RegisterProblem& problem);
// The save of a new auction ID that another row holds already.
QString auctionIdTaken(const QString& auctionID);
// The save over the row of this auction ID, which is no longer stored.
QString recordGone(const QString& auctionID);
// A save started without a file or without a record.
QString noSaveTarget();
QString noSaveRecord();
// Why a file from outside (a backup's) is no usable register, after the whole-file check.
QString unusableFile(const RegisterProblem& problem);

} // namespace StoreErrors
