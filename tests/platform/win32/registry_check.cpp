// Runs the Win32 registry calls of the platform layer against a real registry (Windows, or wine
// with a prefix of its own) and reads back what they did with the registry's own query calls.
#include "platform/Win32RegistryApi.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace {

// Failed checks are only counted, so one run reports every fault it meets; main turns the count
// into exit code 0 or 1.
int failures = 0;

void check(bool ok, const char* what) {
    std::printf("%s: %s\n", ok ? "ok  " : "FAIL", what);
    if (!ok)
        ++failures;
}

HKEY hkey(win32reg::Root root) {
    return root == win32reg::Root::CurrentUser ? HKEY_CURRENT_USER : HKEY_CLASSES_ROOT;
}

// Asks the registry directly instead of through win32reg, so a fault in keyExists or deleteTree
// cannot confirm itself. Any failure to open counts as absent, a refused access included.
bool exists(win32reg::Root root, const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(hkey(root), path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// The default value, or "<none>" when it is not set.
std::wstring defaultValue(win32reg::Root root, const wchar_t* path) {
    wchar_t buffer[512];
    DWORD bytes = sizeof buffer;
    // The null value name selects the key's default value. RRF_RT_REG_SZ refuses other types, and
    // RegGetValueW ends the string with a null, so the buffer can be returned as it is.
    if (RegGetValueW(hkey(root), path, nullptr, RRF_RT_REG_SZ, nullptr, buffer, &bytes) != ERROR_SUCCESS)
        return L"<none>";
    return buffer;
}

// A null value creates the key without setting anything. A failure of any of the three calls gives
// false.
bool writeKey(win32reg::Root root, const wchar_t* path, const wchar_t* value) {
    win32reg::Key key = nullptr;
    if (win32reg::createKey(root, path, &key) != ERROR_SUCCESS)
        return false;
    // The outcome is kept instead of returned at once, so the key is closed even when setting the
    // value failed.
    const bool set = value == nullptr || win32reg::setDefaultValue(key, value) == ERROR_SUCCESS;
    return win32reg::closeKey(key) == ERROR_SUCCESS && set;
}

// The checks build on each other: the deep key must exist before the overwrite and the deletion
// can show what happens to subkeys. The base key itself is left for the caller to delete.
void keysAndValues(win32reg::Root root, const std::wstring& base) {
    const std::wstring type = base + L"\\gvbfile";
    const std::wstring command = type + L"\\Shell\\Open\\Command";
    const wchar_t* description = L"Gavelo DB \u30d5\u30a1\u30a4\u30eb";

    check(writeKey(root, type.c_str(), description),
          "create a key with its missing parent and set its value");
    check(defaultValue(root, type.c_str()) == description,
          "the default value reads back, Japanese text included");
    check(writeKey(root, command.c_str(), L"\"C:\\Program Files\\g.exe\" \"%1\""), "create a deep key");
    check(win32reg::keyExists(root, command.c_str()), "a written key is there");
    check(exists(root, (type + L"\\Shell").c_str()), "the keys between come into being");
    // Shell came into being only on the way to Command, so nothing has set a value on it.
    check(defaultValue(root, (type + L"\\Shell").c_str()) == L"<none>",
          "a key only created has no default value");

    check(writeKey(root, type.c_str(), L"second"), "an existing key opens again");
    check(defaultValue(root, type.c_str()) == L"second", "its default value is overwritten");
    check(exists(root, command.c_str()), "its subkeys stay");

    check(win32reg::deleteTree(root, type.c_str()) == ERROR_SUCCESS, "delete a key with its subkeys");
    check(!exists(root, type.c_str()) && !exists(root, command.c_str()), "the key and its subkeys are gone");
    check(win32reg::deleteTree(root, type.c_str()) == ERROR_FILE_NOT_FOUND, "deleting a missing key fails");
    check(!win32reg::keyExists(root, type.c_str()), "a deleted key is not there");
    check(exists(root, base.c_str()) || base.empty(), "the parent stays");
}

// The program path names this very executable, whatever characters its folder's name holds.
void programPathNamesThisFile() {
    const std::wstring program = win32reg::programPath();
    const std::wstring suffix = L"registry_check.exe";
    // A colon at index 1 means a drive letter starts the path. The size test comes first because
    // the pointer arithmetic would otherwise step before the string's start. Case is ignored, as
    // Windows does for file names.
    check(program.size() > suffix.size() && program.find(L':') == 1 &&
              _wcsicmp(program.c_str() + program.size() - suffix.size(), suffix.c_str()) == 0,
          "the program path is the full path of this executable");
    check(GetFileAttributesW(program.c_str()) != INVALID_FILE_ATTRIBUTES, "the program path names a file");
}

} // namespace

int main(int argc, char** argv) {
    // Started from a folder whose name the code page may lack: only the program path is checked.
    if (argc > 1 && std::strcmp(argv[1], "program-path") == 0) {
        programPathNamesThisFile();
        std::printf("%d failed\n", failures);
        return failures == 0 ? 0 : 1;
    }

    keysAndValues(win32reg::Root::CurrentUser, L"Software\\GaveloRegistryCheck");
    // Removes the base key that keysAndValues leaves behind; the result does not count as a check.
    win32reg::deleteTree(win32reg::Root::CurrentUser, L"Software\\GaveloRegistryCheck");
    // Without administrator rights a new key under HKEY_CLASSES_ROOT is refused on Windows.
    win32reg::Key probe = nullptr;
    const long access = win32reg::createKey(win32reg::Root::ClassesRoot, L".gvbcheck", &probe);
    // Only a refused access skips this part. Any other error reaches the check below and counts as
    // a failure.
    if (access == ERROR_ACCESS_DENIED) {
        std::printf("skip: no right to write under HKEY_CLASSES_ROOT\n");
    } else {
        // The probe is closed only if it was opened, and before keysAndValues works on the same
        // key.
        check(access == ERROR_SUCCESS && win32reg::closeKey(probe) == ERROR_SUCCESS,
              "open HKEY_CLASSES_ROOT");
        keysAndValues(win32reg::Root::ClassesRoot, L".gvbcheck");
        win32reg::deleteTree(win32reg::Root::ClassesRoot, L".gvbcheck");
    }

    programPathNamesThisFile();
    win32reg::announceAssociationChange();

    const win32reg::Version version = win32reg::osVersion();
    std::printf("version: platform %lu, %lu.%lu\n", version.platformId, version.major, version.minor);
    // Major version 5 is Windows 2000, the lowest that passes.
    check(version.platformId == VER_PLATFORM_WIN32_NT && version.major >= 5, "the version query answers");

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
