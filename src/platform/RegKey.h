#pragma once

#include "Registry.h"

#include <QString>

// Registers the ".gvb" database file type with the program, so that opening such a file in the
// shell starts the program with its path as the first argument, and removes it again. The kind
// is one of Work's OS_ constants and picks where the association lives.
class RegKey {
public:
    // Writes every key of the association in order; false at the first step that fails, with
    // the keys written before it left in place.
    static bool createRegKeyGvb(int kind);
    // Deletes ".gvb" and then "gvbfile" with their subkeys; false at the first one that fails
    // (a missing key included).
    static bool deleteRegKeyGvb(int kind);

    // The classes location of a kind: the root and the path prefix of every key under it.
    static RegistryRoot classesRoot(int kind);
    static QString classesPrefix(int kind);
};
