#include "windows/common/UrlOpener.h"

#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url, const std::function<void()>& failedLater) override {
#ifndef Q_OS_WIN
        // The desktop's launcher starts whatever browser the user chose, and ends with an error
        // when it finds none; started detached, as the toolkit starts it, that error would go
        // unseen. It is watched instead. It may run as long as the browser it started: it is
        // never stopped, and left running when the program ends.
        const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
        if (!launcher.isEmpty()) {
            auto* process = new QProcess;
            process->setProgram(launcher);
            process->setArguments({url.toString(QUrl::FullyEncoded)});
            process->setStandardInputFile(QProcess::nullDevice());
            process->setStandardOutputFile(QProcess::nullDevice());
            process->setStandardErrorFile(QProcess::nullDevice());
            QObject::connect(process, &QProcess::finished, process,
                             [process, failedLater](int exitCode, QProcess::ExitStatus status) {
                                 if ((status != QProcess::NormalExit || exitCode != 0) && failedLater)
                                     failedLater();
                                 process->deleteLater();
                             });
            process->start();
            if (!process->waitForStarted()) {
                delete process;
                return false;
            }
            return true;
        }
#endif
        Q_UNUSED(failedLater);
        return QDesktopServices::openUrl(url);
    }
};

// Only the pointer is kept, so an installed opener must outlive its use.
UrlOpener* g_installed = nullptr;

} // namespace

UrlOpener& UrlOpener::instance() {
    static DesktopUrlOpener desktop;
    return g_installed ? *g_installed : desktop;
}

void UrlOpener::setInstance(UrlOpener* opener) {
    g_installed = opener;
}
