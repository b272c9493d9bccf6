#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>

// Pictures made at test time for the picture tests: a blue picture with a red band along its
// top (the marker that tells which way up it is shown), as JPEG with an EXIF orientation, as
// progressive JPEG, as PNG, and headers that declare sizes no honest picture has.
namespace picturefixtures {

inline QImage marked(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width(), std::max(2, size.height() / 4)), QColor(255, 0, 0));
    return image;
}

// The marker is at the top: red at the top's middle, blue at the bottom's.
inline bool markerOnTop(const QImage& image) {
    if (image.isNull())
        return false;
    const QColor top = image.pixelColor(image.width() / 2, 0);
    const QColor bottom = image.pixelColor(image.width() / 2, image.height() - 1);
    return top.red() > 160 && top.blue() < 100 && bottom.blue() > 160 && bottom.red() < 100;
}

inline QByteArray encoded(const QImage& image, const char* format, bool progressive = false) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(90);
    writer.setProgressiveScanWrite(progressive);
    writer.write(image);
    return bytes;
}

// An EXIF APP1 segment holding only the orientation tag (big-endian TIFF).
inline QByteArray exifOrientation(int orientation) {
    QByteArray tiff("MM\0*\0\0\0\x08", 8);
    tiff += QByteArray("\0\x01", 2);                   // one entry
    tiff += QByteArray("\x01\x12\0\x03\0\0\0\x01", 8); // orientation, SHORT, 1
    tiff += char(0) + QByteArray(1, char(orientation)) + QByteArray(2, '\0');
    tiff += QByteArray(4, '\0'); // no next IFD
    const QByteArray payload = QByteArray("Exif\0\0", 6) + tiff;
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF\xE1", 2) + char(length >> 8) + char(length & 0xFF) + payload;
}

// The picture as a camera stores it for that orientation (1, 3, 6, 8): turned so that a viewer
// applying the orientation shows upright as it is.
inline QImage storedFor(const QImage& upright, int orientation) {
    switch (orientation) {
    case 3:
        return upright.transformed(QTransform().rotate(180));
    case 6:
        return upright.transformed(QTransform().rotate(-90));
    case 8:
        return upright.transformed(QTransform().rotate(90));
    default:
        return upright;
    }
}

// A JPEG that shows upright when its orientation is applied, the EXIF segment right after
// the start of image.
inline QByteArray orientedJpeg(const QImage& upright, int orientation, bool progressive = false) {
    const QByteArray jpeg = encoded(storedFor(upright, orientation), "JPEG", progressive);
    return jpeg.left(2) + exifOrientation(orientation) + jpeg.mid(2);
}

// The JPEG with its frame header saying it is that large (the picture data left as it is).
inline QByteArray declaringSize(QByteArray jpeg, QSize size) {
    for (qsizetype at = 2; at + 9 < jpeg.size();) {
        const quint8 marker = quint8(jpeg[at + 1]);
        const int length = (quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]);
        if (marker == 0xC0 || marker == 0xC2) {
            jpeg[at + 5] = char(size.height() >> 8);
            jpeg[at + 6] = char(size.height() & 0xFF);
            jpeg[at + 7] = char(size.width() >> 8);
            jpeg[at + 8] = char(size.width() & 0xFF);
            return jpeg;
        }
        at += 2 + length;
    }
    return jpeg;
}

inline quint32 crc32(const QByteArray& bytes) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG whose header says it is that large, its checksum right, its picture data of 8×8.
inline QByteArray pngDeclaring(QSize size) {
    QByteArray png = encoded(marked({8, 8}), "PNG");
    // The IHDR chunk: length (4), "IHDR" (4), width (4), height (4), …, its CRC after 13 bytes.
    const auto put = [&png](qsizetype at, quint32 value) {
        for (int k = 0; k < 4; ++k)
            png[at + k] = char((value >> (24 - 8 * k)) & 0xFF);
    };
    put(16, quint32(size.width()));
    put(20, quint32(size.height()));
    put(29, crc32(png.mid(12, 17)));
    return png;
}

// A CMYK JPEG of 32×24 (Adobe's inverted form, as image programs write it) with the marker on
// top: the toolkit writes no CMYK, so its bytes are here.
inline QByteArray cmykJpeg() {
    static const char bytes[] = "\xff\xd8\xff\xee\x00\x0e\x41\x64\x6f\x62\x65\x00\x64\x00\x00\x00"
                                "\x00\x02\xff\xdb\x00\x43\x00\x03\x02\x02\x03\x02\x02\x03\x03\x03"
                                "\x03\x04\x03\x03\x04\x05\x08\x05\x05\x04\x04\x05\x0a\x07\x07\x06"
                                "\x08\x0c\x0a\x0c\x0c\x0b\x0a\x0b\x0b\x0d\x0e\x12\x10\x0d\x0e\x11"
                                "\x0e\x0b\x0b\x10\x16\x10\x11\x13\x14\x15\x15\x15\x0c\x0f\x17\x18"
                                "\x16\x14\x18\x12\x14\x15\x14\xff\xdb\x00\x43\x01\x03\x04\x04\x05"
                                "\x04\x05\x09\x05\x05\x09\x14\x0d\x0b\x0d\x14\x14\x14\x14\x14\x14"
                                "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
                                "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14"
                                "\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\x14\xff\xc0\x00\x14"
                                "\x08\x00\x18\x00\x20\x04\x01\x11\x00\x02\x11\x01\x03\x11\x01\x04"
                                "\x11\x00\xff\xc4\x00\x17\x00\x01\x00\x03\x00\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00\x00\x00\x00\x00\x07\x08\x09\xff\xc4\x00\x1a\x10"
                                "\x01\x00\x01\x05\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                                "\x00\x03\x05\x16\x54\xa3\xd2\xff\xc4\x00\x17\x01\x01\x01\x01\x01"
                                "\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x09\x01\x08"
                                "\xff\xc4\x00\x1c\x11\x00\x01\x04\x03\x01\x00\x00\x00\x00\x00\x00"
                                "\x00\x00\x00\x00\x00\x00\x03\x17\xa3\xd3\x06\x07\x54\x55\xff\xda"
                                "\x00\x0e\x04\x01\x00\x02\x11\x03\x11\x04\x00\x00\x3f\x00\xb4\xf6"
                                "\x15\x77\x07\x74\x7d\x35\xee\xd7\xfe\x8c\x4b\xd6\x70\x6b\x3f\x9b"
                                "\xf0\x48\x8d\x86\xa9\x96\x15\x77\x07\x74\x7d\x0f\x76\xbf\xf4\x62"
                                "\x5e\xb0\xcf\xe6\xfc\x12\x23\x60\x2c\x2a\xee\x0e\xe8\xfa\x1e\xed"
                                "\x7f\xe8\xc4\xbd\x61\x9f\xcd\xf8\x24\x46\xc0\x58\x55\xdc\x1d\xd1"
                                "\xf4\x3d\xda\xff\x00\xd1\x89\x7a\xc3\x3f\x9b\xf0\x48\x8d\x81\x2f"
                                "\x25\x49\x4a\x80\x00\x00\x00\x00\x00\x00\x00\x00\x0f\xff\xd9";
    return QByteArray(bytes, sizeof bytes - 1);
}

} // namespace picturefixtures
