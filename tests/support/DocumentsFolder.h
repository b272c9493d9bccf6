#pragma once

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

// The user's documents folder made or taken away for the life of the object, and put back as it
// was after. Only an empty folder is ever taken away, and only one this object made is removed
// again. Each test has a home folder of its own, where the folder is the test's to change; where
// the system keeps it elsewhere (Windows), asWanted() may say it could not be taken away.
class DocumentsFolder {
public:
    explicit DocumentsFolder(bool there)
        : path_(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
          wasThere_(QFileInfo(path_).isDir()) {
        if (there && !wasThere_)
            QDir().mkpath(path_);
#ifndef Q_OS_WIN
        // The system's own documents folder is never taken away.
        else if (!there && wasThere_)
            QDir().rmdir(path_);
#endif
        asWanted_ = QFileInfo(path_).isDir() == there;
    }
    ~DocumentsFolder() {
        if (wasThere_)
            QDir().mkpath(path_);
        else
            QDir().rmdir(path_);
    }
    DocumentsFolder(const DocumentsFolder&) = delete;
    DocumentsFolder& operator=(const DocumentsFolder&) = delete;

    bool asWanted() const {
        return asWanted_;
    }
    const QString& path() const {
        return path_;
    }

private:
    QString path_;
    bool wasThere_;
    bool asWanted_ = false;
};
