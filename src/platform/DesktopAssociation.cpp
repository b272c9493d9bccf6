/*
 * Hands out one association for the whole program: an installed one first, else on Unix other than
 * macOS an XDG one built at the first call, else nullptr.
 */
#include "platform/DesktopAssociation.h"

#include "platform/XdgAssociation.h"

namespace {
DesktopAssociation* g_installed = nullptr;
}

DesktopAssociation* DesktopAssociation::instance() {
    if (g_installed)
        return g_installed;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    static XdgAssociation desktop(XdgAssociation::defaultDataHome(), XdgAssociation::defaultConfigHome(),
                                  XdgAssociation::defaultSystemDataDirs());
    return &desktop;
#else
    return nullptr;
#endif
}

void DesktopAssociation::setInstance(DesktopAssociation* association) {
    g_installed = association;
}
