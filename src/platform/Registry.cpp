/*
 * Chooses the registry anew at each call: an installed one wins, else the platform's own, built at
 * first use and then kept.
 */
#include "platform/Registry.h"

#ifdef Q_OS_WIN
#include "platform/WindowsRegistry.h"
#else
#include "platform/FileRegistry.h"
#endif

namespace {
Registry* g_installed = nullptr;
}

Registry& Registry::instance() {
    if (g_installed)
        return *g_installed;
#ifdef Q_OS_WIN
    static WindowsRegistry system;
#else
    static FileRegistry system(FileRegistry::defaultFilePath());
#endif
    return system;
}

void Registry::setInstance(Registry* registry) {
    g_installed = registry;
}
