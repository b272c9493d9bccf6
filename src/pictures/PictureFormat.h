#pragma once

#include <QByteArray>
#include <QString>

// What kind of picture a file holds, told by its first bytes rather than by its name: sellers'
// sites serve WebP under ".jpg", phones send HEIC.
namespace PictureFormat {

struct Kind {
    // The format's name for QImageReader ("jpeg", "png", "webp", …); empty when unknown.
    QByteArray reader;
    // The file name extension that matches the bytes, without the dot ("jpg", "webp", …).
    QString extension;
    // The format's name as the user reads it ("JPEG", "WebP", "HEIC", …).
    QString name;

    bool isKnown() const { return !reader.isEmpty(); }
    bool isJpeg() const { return reader == "jpeg"; }
};

// How many first bytes sniff() needs at most.
constexpr int kHeadBytes = 32;

// The kind of picture those first bytes start; an unknown kind (extension "bin", name "不明")
// for anything else.
Kind sniff(const QByteArray& head);

// Whether this program can decode that kind (the toolkit has a reader for it here).
bool canDecode(const Kind& kind);

} // namespace PictureFormat
