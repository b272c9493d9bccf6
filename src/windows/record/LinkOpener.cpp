#include "LinkOpener.h"

#include "BrowserFailure.h"

#include <QDesktopServices>

namespace {
LinkOpener::Handler& installed() {
    static LinkOpener::Handler handler;
    return handler;
}
} // namespace

namespace LinkOpener {

void open(const QUrl& address, QWidget* parent) {
    // A description comes from the web: a "file:" link would start a local program.
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    const bool opened = installed() ? installed()(address) : QDesktopServices::openUrl(address);
    if (!opened)
        tellNoBrowser(parent, address);
}

void setHandler(Handler handler) {
    installed() = std::move(handler);
}

} // namespace LinkOpener
