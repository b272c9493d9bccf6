/*
 * Chooses between the desktop's opener and an installed one at each instance() call.
 */
#include "windows/common/UrlOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace {

class DesktopUrlOpener : public UrlOpener {
public:
    bool open(const QUrl& url) override { return QDesktopServices::openUrl(url); }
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
