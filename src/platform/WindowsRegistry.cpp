/*
 * Passes Qt-typed registry requests on to the plain Win32 calls of win32reg. Roots and strings are
 * converted on the way in, and status codes become a bool or nullopt on the way out, with a trace
 * line for each failed status. A key from createKey stays open until the caller hands it to
 * closeKey.
 */
#include "platform/WindowsRegistry.h"

#include "platform/Trace.h"
#include "platform/Win32RegistryApi.h"

namespace {

win32reg::Root toWin32(RegistryRoot root) {
    return root == RegistryRoot::CurrentUser ? win32reg::Root::CurrentUser : win32reg::Root::ClassesRoot;
}

// Borrows the string's own buffer, so the pointer must not outlive the text or a change to it.
const wchar_t* wide(const QString& text) {
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    return reinterpret_cast<const wchar_t*>(text.utf16());
}

bool succeeded(long status, const char* what, const QString& path = {}) {
    if (status != 0)
        traceLine(
            QStringLiteral("registry %1 %2 failed: error %3").arg(QLatin1String(what), path).arg(status));
    return status == 0;
}

} // namespace

std::optional<Registry::Key> WindowsRegistry::createKey(RegistryRoot root, const QString& path) {
    win32reg::Key key = nullptr;
    if (!succeeded(win32reg::createKey(toWin32(root), wide(path), &key), "create", path))
        return std::nullopt;
    return reinterpret_cast<Key>(key);
}

bool WindowsRegistry::setDefaultValue(Key key, const QString& value) {
    return succeeded(win32reg::setDefaultValue(reinterpret_cast<win32reg::Key>(key), wide(value)),
                     "set value");
}

bool WindowsRegistry::closeKey(Key key) {
    return succeeded(win32reg::closeKey(reinterpret_cast<win32reg::Key>(key)), "close");
}

// A missing key counts as a failure too: it gives false and a trace line.
bool WindowsRegistry::deleteTree(RegistryRoot root, const QString& path) {
    return succeeded(win32reg::deleteTree(toWin32(root), wide(path)), "delete", path);
}

bool WindowsRegistry::keyExists(RegistryRoot root, const QString& path) {
    // Bypasses succeeded(), since a missing key is an ordinary answer here and leaves no trace
    // line.
    return win32reg::keyExists(toWin32(root), wide(path));
}

void WindowsRegistry::announceAssociationChange() {
    win32reg::announceAssociationChange();
}

QString WindowsRegistry::programPath() {
    const std::wstring path = win32reg::programPath();
    return QString::fromWCharArray(path.data(), qsizetype(path.size()));
}

OsVersion WindowsRegistry::osVersion() {
    const win32reg::Version v = win32reg::osVersion();
    return {int(v.platformId), int(v.major), int(v.minor)};
}
