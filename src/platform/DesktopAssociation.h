#pragma once

#include <QString>

// What a desktop that does not read the registry needs so that its file manager opens ".gvb"
// files with the program.
class DesktopAssociation {
public:
    virtual ~DesktopAssociation() = default;

    // Makes the program at that path the handler of the database files.
    virtual bool install(const QString& programPath) = 0;
    // Takes the handler away again; nothing to remove is no failure.
    virtual bool remove() = 0;

    // The association of this desktop, or nullptr where the registry alone does it (Windows).
    static DesktopAssociation* instance();
    // Installs an association (not owned); nullptr restores the desktop's own.
    static void setInstance(DesktopAssociation* association);
};
