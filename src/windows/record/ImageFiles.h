#pragma once

#include <QString>

#include <optional>

// Image files of a record live in the image folder beside its database file, under bare names
// that come from the web. A name is used only when it stays a plain file inside that folder.
namespace ImageFiles {

// True for a bare file name: not empty, not "." or "..", no "/", "\", ":" and no control
// character.
bool isSafeName(const QString& name);

// The path of that name inside the folder, or none when the name is not a safe bare name or
// the folder is empty.
std::optional<QString> pathInFolder(const QString& folder, const QString& name);

// The image folder of a database file (the path up to its last "."), or none.
std::optional<QString> folderOf(const QString& dbFilePath);

} // namespace ImageFiles
