#pragma once

#include "pictures/PictureFormat.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// Reading a picture file and decoding a picture, each held to bounds that a hostile or broken
// file cannot get past: only a regular file is read, and no larger than a download may be; the
// size a picture declares is looked at before it is decoded, a large honest photo is decoded at
// a reduced size where its format can (JPEG), and a picture declaring more pixels than a camera
// makes is refused without being decoded. Every picture comes out upright (its EXIF orientation
// applied). Safe on any thread.
namespace PictureRead {

// No picture is decoded when it declares more pixels than this (a phone's 108 million-pixel
// photo is about 12000×9000).
constexpr qint64 kMaxDeclaredPixels = 120LL * 1000 * 1000;
// Nor is one decoded at its full size beyond this (32 million pixels: 128 MB at four bytes a
// pixel); a JPEG above it is decoded at a half, a quarter or an eighth, and other formats and
// progressive JPEGs, which are decoded whole, are refused above it.
constexpr qint64 kMaxDecodedPixels = 32LL * 1024 * 1024;

enum class Problem {
    None,
    Missing,       // no such file
    NotAFile,      // a folder, a device, a pipe
    TooLarge,      // a file larger than a picture download may be
    Unreadable,    // the file could not be opened or read
    NotInFolder,   // outside the register's picture folder
    UnknownFormat, // no picture format this program knows
    Unsupported,   // a known format that cannot be decoded here (no reader for it)
    TooManyPixels, // declares more pixels than decoding allows
    Broken,        // the decoder failed
};

// The largest picture file read: what one picture download may bring.
qint64 maxFileBytes();

// Reads the whole of a regular file of at most maxFileBytes(). Problem::None on success.
Problem readFile(const QString& path, QByteArray* bytes);

// Whether path names a file inside folder (or one of its subfolders), links resolved, so that
// a row naming "/dev/zero" or a link out of the folder is never read as one of its pictures.
bool isInFolder(const QString& folder, const QString& path);

struct Picture {
    QImage image; // upright; null when it cannot be shown
    PictureFormat::Kind kind;
    Problem problem = Problem::None;
    QSize declared; // the size the picture declares, as stored (before its orientation)

    bool isShown() const { return !image.isNull(); }
    // Why the picture is not shown, for the user (empty when it is).
    QString message() const;
};

// Decodes a picture from its bytes; maxEdge > 0 bounds the result's width and height (the
// picture scaled down to fit, at decoding where the format allows).
Picture decode(const QByteArray& bytes, int maxEdge = 0);

// What decode() would find before decoding, from the picture's header alone (the image stays
// null): its kind, its declared size and the problem that stops its decoding, if any; a header
// the decoder cannot read is Broken.
Picture inspect(const QByteArray& bytes);

// readFile() and then decode(); a file that cannot be read has that problem and no kind.
Picture readAndDecode(const QString& path, int maxEdge = 0);

// The message of a problem with the file or the picture, for the user.
QString problemText(Problem problem, const PictureFormat::Kind& kind = {}, QSize declared = {});

} // namespace PictureRead
