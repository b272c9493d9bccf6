#pragma once

#include <QByteArray>
#include <QString>

#include <zip.h>

// The archive and file handles of the zip library, closed (or discarded) on destruction.
class ZipArchive {
public:
    ZipArchive() = default;
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Opens path with the library's flags; false with errorString() set when it cannot.
    bool open(const QString& path, int flags);
    zip_t* get() const { return archive_; }
    // Writes the archive and lets go of it; false with errorString() set when it cannot.
    bool close();
    // Why the last call failed, in the library's words.
    QString errorString() const;
    // The library's error code of the archive (ZIP_ER_*), ZIP_ER_OK when none.
    int errorCode() const;

    // A path as the library takes it: the file system's bytes on Unix, UTF-8 on Windows.
    static QByteArray libraryPath(const QString& path);

private:
    zip_t* archive_ = nullptr;
    QString error_;
};

class ZipEntryFile {
public:
    ZipEntryFile(zip_t* archive, zip_uint64_t index) : file_(zip_fopen_index(archive, index, 0)) {}
    ~ZipEntryFile() {
        if (file_)
            zip_fclose(file_);
    }
    ZipEntryFile(const ZipEntryFile&) = delete;
    ZipEntryFile& operator=(const ZipEntryFile&) = delete;

    zip_file_t* get() const { return file_; }

private:
    zip_file_t* file_;
};
