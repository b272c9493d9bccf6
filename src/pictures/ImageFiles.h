#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Image files of a record live in the image folder beside its database file, under bare names
// that come from the web or are made from the auction ID. A name is used only when it stays a
// plain file inside that folder.
namespace ImageFiles {

// True for a bare file name: not empty, not "." or "..", no "/", "\", ":" and no control
// character.
bool isSafeName(const QString& name);

// The path of that name inside the folder, or none when the name is not a safe bare name or
// the folder is empty.
std::optional<QString> pathInFolder(const QString& folder, const QString& name);

// The image folder of a database file (the path up to its last "."), or none.
std::optional<QString> folderOf(const QString& dbFilePath);

// The name of a new JPEG file for picture n (1 to 3) of a record: the auction ID with every
// character that a file name cannot hold replaced by "_", then "_n.jpg"; when a file of that
// name exists in the folder, or the name is in taken (compared without case), "_n_2.jpg",
// "_n_3.jpg" and so on. Existing files are never reused, so no other record's image is met and
// a file the record still names stays until its replacement is stored.
QString newJpegName(const QString& folder, const QString& auctionID, int n, const QStringList& taken = {});
// The same with another extension (without the dot): a picture kept in the format it came in.
QString newName(const QString& folder, const QString& auctionID, int n, const QString& extension,
                const QStringList& taken = {});

} // namespace ImageFiles
