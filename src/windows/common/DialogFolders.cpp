#include "windows/common/DialogFolders.h"

#include "settings/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace DialogFolders {

QString startFolder(const QString& dialog, const QString& given) {
    if (!given.isEmpty())
        return given;
    // A remembered folder since removed (a USB stick taken out) is passed over.
    const QString last = Settings::lastFolder(dialog);
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return documentsOrHome();
}

QString documentsOrHome() {
    // The documents folder may be named in the user's settings without being there (a new
    // account, a desktop that never made it); the home folder always is.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

std::optional<QString> choose(QWidget* parent, FileDialogRequest request, const QString& dialog,
                              const QString& given) {
    // The request is a copy, so the caller's own stays unchanged.
    request.startFolder = startFolder(dialog, given);
    const std::optional<QString> chosen = UserDialogs::instance().fileDialog(parent, request);
    // A cancelled dialog leaves the remembered folder as it was.
    if (chosen && !chosen->isEmpty()) {
        const QFileInfo info(*chosen);
        // For a file D:/a/b.gvb this keeps D:/a; a chosen folder D:/a is kept itself, as
        // absolutePath() would give its parent.
        const QString folder =
            request.kind == FileDialogRequest::Kind::Folder ? info.absoluteFilePath() : info.absolutePath();
        Settings::setLastFolder(dialog, QDir::cleanPath(folder));
    }
    return chosen;
}

} // namespace DialogFolders
