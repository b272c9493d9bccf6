#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// The registers opened or saved last, newest first, kept per user with the settings.
namespace RecentFiles {

constexpr int MAX_FILES = 8;

QStringList list();
// Puts the file first (once: an earlier entry of the same file goes), keeping MAX_FILES.
void add(const QString& path);
void remove(const QString& path);
void clear();

} // namespace RecentFiles

// What the windows leave behind for their next showing (size and place, the list's columns),
// kept per user with the settings under "window/".
namespace WindowMemory {

QVariant value(const QString& key);
void setValue(const QString& key, const QVariant& value);

} // namespace WindowMemory
