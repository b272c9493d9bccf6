#include "platform/Win32RegistryApi.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // RegDeleteTreeW
#endif
#include <windows.h>

#include <shlobj.h>

#include <cwchar>

namespace win32reg {
namespace {

HKEY rootKey(Root root) {
    return root == Root::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

} // namespace

long createKey(Root root, const wchar_t* path, Key* key) {
    HKEY opened = nullptr;
    const LSTATUS status = RegCreateKeyExW(rootKey(root), path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                           KEY_SET_VALUE | KEY_CREATE_SUB_KEY, nullptr, &opened, nullptr);
    *key = status == ERROR_SUCCESS ? opened : nullptr;
    return status;
}

long setDefaultValue(Key key, const wchar_t* value) {
    const DWORD bytes = static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t));
    return RegSetValueExW(static_cast<HKEY>(key), nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                          bytes);
}

long closeKey(Key key) {
    return RegCloseKey(static_cast<HKEY>(key));
}

long deleteTree(Root root, const wchar_t* path) {
    // With a subkey named, RegDeleteTreeW removes that key too, not only what lies below it.
    return RegDeleteTreeW(rootKey(root), path);
}

bool keyExists(Root root, const wchar_t* path) {
    HKEY opened = nullptr;
    if (RegOpenKeyExW(rootKey(root), path, 0, KEY_READ, &opened) != ERROR_SUCCESS)
        return false;
    RegCloseKey(opened);
    return true;
}

void announceAssociationChange() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

std::wstring programPath() {
    // A long path (the manifest allows them) does not fit MAX_PATH: grow until it fits, since a
    // cut path names another file.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), size);
        if (length == 0)
            return {};
        if (length < size) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) // the longest path the system knows
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

Version osVersion() {
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // Deprecated, but it is the query the association is keyed on.
#ifdef _MSC_VER
#pragma warning(push)
#pragma warning(disable : 4996)
#endif
    const BOOL answered = GetVersionExW(&info);
#ifdef _MSC_VER
#pragma warning(pop)
#endif
    if (!answered)
        return {};
    return {info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion};
}

} // namespace win32reg
