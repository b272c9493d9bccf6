/*
 * Tells a picture's format by comparing its first bytes with known signatures, then asks Qt
 * whether it has a reader for that format. sniff() only names the format; whether it can be
 * decoded here is a separate question for canDecode().
 */
#include "pictures/PictureFormat.h"

#include <QImageReader>

namespace PictureFormat {

namespace {

// The size is passed along because some signatures hold a zero byte, as "II*\0" does, where a C
// string would end. A head too short for the signature does not match.
bool startsWith(const QByteArray& head, qsizetype at, const char* bytes, qsizetype size) {
    return head.size() >= at + size && head.mid(at, size) == QByteArray(bytes, size);
}

Kind kind(const char* reader, const char* extension, const char* name) {
    return {QByteArray(reader), QString::fromLatin1(extension), QString::fromLatin1(name)};
}

} // namespace

Kind sniff(const QByteArray& head) {
    if (startsWith(head, 0, "\xFF\xD8\xFF", 3))
        return kind("jpeg", "jpg", "JPEG");
    if (startsWith(head, 0, "\x89PNG\r\n\x1A\n", 8))
        return kind("png", "png", "PNG");
    if (startsWith(head, 0, "GIF87a", 6) || startsWith(head, 0, "GIF89a", 6))
        return kind("gif", "gif", "GIF");
    // Bytes 4 to 7 hold the RIFF length and are skipped; other RIFF files, such as WAV, fail at
    // byte 8.
    if (startsWith(head, 0, "RIFF", 4) && startsWith(head, 8, "WEBP", 4))
        return kind("webp", "webp", "WebP");
    // Two letters alone could start a text, so the 14 bytes of a BMP file header must be there
    // too.
    if (startsWith(head, 0, "BM", 2) && head.size() >= 14)
        return kind("bmp", "bmp", "BMP");
    if (startsWith(head, 0, "II*\0", 4) || startsWith(head, 0, "MM\0*", 4))
        return kind("tiff", "tif", "TIFF");
    // The first four bytes are the box's size, hence the offset. A brand not listed, such as
    // "isom" of a video, falls through to the unknown kind.
    if (startsWith(head, 4, "ftyp", 4)) {
        // ISO media files: the major brand says which picture format the box holds.
        const QByteArray brand = head.mid(8, 4);
        if (brand == "avif" || brand == "avis")
            return kind("avif", "avif", "AVIF");
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" || brand == "hevc" ||
            brand == "hevx" || brand == "mif1" || brand == "msf1")
            return kind("heic", "heic", "HEIC");
    }
    return {QByteArray(), QStringLiteral("bin"), QStringLiteral("不明")};
}

bool canDecode(const Kind& kind) {
    return kind.isKnown() && QImageReader::supportedImageFormats().contains(kind.reader);
}

} // namespace PictureFormat
