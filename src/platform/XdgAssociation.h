#pragma once

#include "DesktopAssociation.h"

// The association on freedesktop.org desktops, all in the user's own folders: a shared MIME
// info package that maps "*.gvb" to our MIME type, a desktop entry that opens a file with the
// program, and the default-application entry for that type in mimeapps.list. The desktop's
// update tools are run when they are installed; the files alone do the job otherwise.
class XdgAssociation : public DesktopAssociation {
public:
    static inline const QString MIME_TYPE = QStringLiteral("application/x-gavelo-db");
    static inline const QString DESKTOP_ID = QStringLiteral("gavelo.desktop");

    // dataHome holds mime/ and applications/ (as $XDG_DATA_HOME), configHome mimeapps.list.
    XdgAssociation(QString dataHome, QString configHome);

    static QString defaultDataHome();
    static QString defaultConfigHome();

    bool install(const QString& programPath) override;
    bool remove() override;

    QString mimePackagePath() const;
    QString desktopEntryPath() const;
    QString mimeAppsListPath() const;

    // The program path as one argument of a desktop entry's Exec line, escaped for the file.
    static QString execArgument(const QString& programPath);
    // mimeapps.list text with our type's default set to / taken from our desktop entry; every
    // other line stays as it was.
    static QString withDefault(const QString& mimeApps);
    static QString withoutDefault(const QString& mimeApps);

private:
    void runUpdateTools() const;

    QString dataHome_;
    QString configHome_;
};
