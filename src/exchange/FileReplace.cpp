/*
 * Renames through std::filesystem with an error_code, so that a failed rename comes back as a
 * message instead of an exception.
 */
#include "exchange/FileReplace.h"

#include <filesystem>
#include <system_error>

namespace {
std::filesystem::path fsPath(const QString& path) {
#ifdef Q_OS_WIN
    // Wide characters keep names outside the local code page intact.
    return std::filesystem::path(path.toStdWString());
#else
    return std::filesystem::path(path.toStdString());
#endif
}
} // namespace

bool replaceFile(const QString& from, const QString& to, QString& error) {
    std::error_code ec;
    std::filesystem::rename(fsPath(from), fsPath(to), ec);
    if (!ec)
        return true;
    error = QString::fromLocal8Bit(ec.message());
    return false;
}
