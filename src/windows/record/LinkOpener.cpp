#include "LinkOpener.h"

#include <QDesktopServices>

namespace {
LinkOpener::Handler& installed() {
    static LinkOpener::Handler handler;
    return handler;
}
} // namespace

namespace LinkOpener {

void open(const QUrl& address) {
    // A description comes from the web: a "file:" link would start a local program.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    if (installed())
        installed()(address);
    else
        QDesktopServices::openUrl(address);
}

void setHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace LinkOpener
