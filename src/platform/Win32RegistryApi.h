#pragma once

// The Win32 calls behind the registry on Windows, in plain C++ so that they can be built and
// checked on their own. Every function that touches the registry returns the Win32 status
// (0 for success).
#include <string>

namespace win32reg {

enum class Root { ClassesRoot, CurrentUser };

// An open registry key (an HKEY).
using Key = void*;

// Creates the key with any missing parents, or opens it when it exists, for writing.
long createKey(Root root, const wchar_t* path, Key* key);
// Sets the key's default (unnamed) value to a string (REG_SZ).
long setDefaultValue(Key key, const wchar_t* value);
long closeKey(Key key);
// Deletes the key with its subkeys and values; ERROR_FILE_NOT_FOUND when it is missing.
long deleteTree(Root root, const wchar_t* path);
// Whether the key can be opened for reading.
bool keyExists(Root root, const wchar_t* path);
// Tells the shell that file type associations changed (SHChangeNotify).
void announceAssociationChange();

// The full path of the program's executable, in UTF-16 as the system holds it, whatever its
// length and whatever characters it holds; empty when the query fails.
std::wstring programPath();

struct Version {
    unsigned long platformId = 0;
    unsigned long major = 0;
    unsigned long minor = 0;
};
// What the version query reports (without a manifest, Windows 8 and later report 6.2).
Version osVersion();

} // namespace win32reg
