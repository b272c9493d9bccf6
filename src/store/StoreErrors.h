#pragma once

#include <QString>

#include <optional>

// What a failed operation on a record file tells the user: a Japanese sentence that says what
// happened and what to do, then the library's own reason on a second line.
namespace StoreErrors {

// A save that the library refused with this (extended) result code; auctionID: the record's.
QString saveFailed(int code, const QString& technical, const QString& dbFilePath,
                   const std::optional<QString>& auctionID);
// A file that cannot be read as a register.
QString notARegister(const QString& dbFilePath, const QString& technical);
// The save of a new auction ID that another row holds already.
QString auctionIdTaken(const QString& auctionID);

} // namespace StoreErrors
