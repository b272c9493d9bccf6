#pragma once

#include "platform/Registry.h"

#include <QString>

// Registers the ".gvb" database file type with the program, so that opening such a file in the
// shell starts the program with its path as the first argument, and removes it again. The kind
// is one of Work's OS_ constants and picks where the association lives: the user's own classes
// from Vista on, the classes root before.
class RegKey {
public:
    // Writes every key of the association in order; false at the first step that fails, with
    // the keys written before it left in place.
    static bool createRegKeyGvb(int kind);
    // Deletes ".gvb" and then "gvbfile" with their subkeys. Before Vista: false at the first one
    // that fails (a missing key included). From Vista on the keys go from the user's classes and
    // then from the machine's where they are there too; false when neither place held any, or
    // when a key that is there could not be deleted.
    static bool deleteRegKeyGvb(int kind);

    // The classes location of a kind: the root and the path prefix of every key under it.
    static RegistryRoot classesRoot(int kind);
    static QString classesPrefix(int kind);
};
