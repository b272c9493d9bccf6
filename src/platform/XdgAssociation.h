#pragma once

#include "platform/DesktopAssociation.h"

#include <QStringList>

#include <optional>

// The association on freedesktop.org desktops, all in the user's own folders: a shared MIME
// info package that maps "*.gvb" to our MIME type, a desktop entry that opens a file with the
// program, and the default-application entry for that type in mimeapps.list. The desktop's
// update tools are run when they are installed; the files alone do the job otherwise.
//
// Where the program is installed (for all users, or into the user's own data folder) and the
// installed desktop entry starts this very program, the installation already provides the type
// and the entry: the user's association is then only the default-application entry naming the
// installed entry.
class XdgAssociation : public DesktopAssociation {
public:
    static inline const QString MIME_TYPE = QStringLiteral("application/x-gavelo-db");
    // The entry the association writes for a program that is not installed (a build folder, a
    // copy of its own).
    static inline const QString DESKTOP_ID = QStringLiteral("gavelo.desktop");
    // The entry an installation provides.
    static inline const QString INSTALLED_DESKTOP_ID = QStringLiteral(GAVELO_APP_ID ".desktop");

    // dataHome holds mime/ and applications/ (as $XDG_DATA_HOME), configHome mimeapps.list;
    // systemDataDirs are the folders of installations for all users (as $XDG_DATA_DIRS).
    XdgAssociation(QString dataHome, QString configHome, QStringList systemDataDirs = {});

    static QString defaultDataHome();
    static QString defaultConfigHome();
    static QStringList defaultSystemDataDirs();

    bool install(const QString& programPath) override;
    bool remove() override;

    QString mimePackagePath() const;
    QString desktopEntryPath() const;
    QString mimeAppsListPath() const;

    // The program path as one argument of a desktop entry's Exec line, escaped for the file.
    static QString execArgument(const QString& programPath);
    // The installed desktop entry's id when that entry starts the program at programPath.
    std::optional<QString> installedEntryFor(const QString& programPath) const;

    // mimeapps.list text with our type's default set to the desktop entry desktopId / taken
    // from either of our entries; every other line stays as it was.
    static QString withDefault(const QString& mimeApps, const QString& desktopId = DESKTOP_ID);
    static QString withoutDefault(const QString& mimeApps);

private:
    bool setDefault(const QString& desktopId) const;
    void runUpdateTools() const;

    QString dataHome_;
    QString configHome_;
    QStringList systemDataDirs_;
};
