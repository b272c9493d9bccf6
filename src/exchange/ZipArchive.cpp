/*
 * Owns one libzip handle: changes made through it reach the disk only when close() succeeds, and a
 * handle still held at destruction is discarded with them.
 */
#include "exchange/ZipArchive.h"

#include <QFile>

ZipArchive::~ZipArchive() {
    if (archive_)
        zip_discard(archive_);
}

QByteArray ZipArchive::libraryPath(const QString& path) {
#ifdef Q_OS_WIN
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

bool ZipArchive::open(const QString& path, int flags) {
    int code = ZIP_ER_OK;
    archive_ = zip_open(libraryPath(path).constData(), flags, &code);
    if (archive_)
        return true;
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    error_ = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return false;
}

bool ZipArchive::close() {
    if (!archive_)
        return false;
    // A failed zip_close leaves the archive open, so the handle is kept: errorString() and
    // errorCode() can still read it, and the destructor discards it.
    if (zip_close(archive_) == 0) {
        archive_ = nullptr;
        return true;
    }
    error_ = QString::fromUtf8(zip_strerror(archive_));
    return false;
}

QString ZipArchive::errorString() const {
    if (archive_ && error_.isEmpty())
        return QString::fromUtf8(zip_strerror(archive_));
    return error_;
}

int ZipArchive::errorCode() const {
    return archive_ ? zip_error_code_zip(zip_get_error(archive_)) : ZIP_ER_OK;
}
