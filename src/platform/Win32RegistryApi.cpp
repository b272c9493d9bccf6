#include "Win32RegistryApi.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // RegDeleteTreeW
#endif
#include <windows.h>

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

std::string programPath() {
    char buffer[1024];
    const DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer)
        return {};
    // Characters the code page lacks come back as "?" or a look-alike, and such a path names no
    // file: it must read back as the path the system holds.
    wchar_t held[1024];
    const DWORD heldLength = GetModuleFileNameW(nullptr, held, 1024);
    wchar_t readBack[1024];
    const int readBackLength =
        MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, buffer, int(length), readBack, 1024);
    if (heldLength == 0 || heldLength >= 1024 || readBackLength != int(heldLength) ||
        wmemcmp(held, readBack, heldLength) != 0)
        return {};
    return std::string(buffer, length);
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
