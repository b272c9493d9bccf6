/*
 * Reads a picture file into memory within a size limit and decodes it within pixel limits.
 * readAndDecode() chains the two halves: readFile() looks at the path before opening it, and
 * decodeOrInspect() sniffs the format, checks the declared size and only then lets the reader
 * produce pixels. decode() and inspect() share that last function, so both apply the same checks
 * before decoding. Each failure is carried as a Problem, which problemText() turns into the user's
 * message.
 */
#include "pictures/PictureRead.h"

#include "transfer/BoundedReply.h"
#include "transfer/TransferLimits.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace PictureRead {

namespace {

// Whether the JPEG's frame is progressive (or of another kind that libjpeg decodes whole into
// memory before it yields a line): the frame markers other than baseline and extended.
bool isWholeFrameJpeg(const QByteArray& bytes) {
    // Starts after the two bytes FF D8 that open a JPEG, then hops from segment to segment without
    // looking into their contents.
    qsizetype at = 2;
    while (at + 4 <= bytes.size()) {
        if (quint8(bytes[at]) != 0xFF)
            return false;
        const quint8 marker = quint8(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at; // fill byte
            continue;
        }
        if (marker == 0xC0 || marker == 0xC1)
            return false;
        // C4, C8 and CC lie in the frame range without being frames: Huffman tables, a reserved
        // code and arithmetic coding conditions.
        if (marker >= 0xC2 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
            return true;
        if (marker == 0xDA || marker == 0xD9)
            return false; // scan data before any frame: a broken file, the decoder tells
        // The length is big-endian and counts its own two bytes but not the marker. A segment FF
        // E0 00 10 at offset 2 has length 16, so the next marker is at 2 + 2 + 16 = 20. A length
        // under 2 could not cover its own field and ends the walk.
        const int length = (quint8(bytes[at + 2]) << 8) | quint8(bytes[at + 3]);
        if (length < 2)
            return false;
        at += 2 + length;
    }
    return false;
}

} // namespace

qint64 maxFileBytes() {
    return TransferLimits::image().maxBytes;
}

Problem readFile(const QString& path, QByteArray* bytes) {
    // Cleared first, and again on the later failures, so that a caller never finds old or partial
    // bytes beside a problem.
    bytes->clear();
    // Looked at before opening: opening a pipe waits for a writer, a device never ends.
    const QFileInfo info(path);
    if (!info.exists())
        return Problem::Missing;
    if (!info.isFile())
        return Problem::NotAFile;
    const qint64 limit = maxFileBytes();
    if (info.size() > limit)
        return Problem::TooLarge;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        return Problem::Unreadable;
    // Read no further than the limit whatever the file has become since it was looked at.
    *bytes = file.read(limit + 1);
    if (file.error() != QFileDevice::NoError) {
        bytes->clear();
        return Problem::Unreadable;
    }
    // One byte more than the limit was asked for: a file of exactly the limit passes, and one that
    // has grown past it shows here.
    if (bytes->size() > limit) {
        bytes->clear();
        return Problem::TooLarge;
    }
    return Problem::None;
}

bool isInFolder(const QString& folder, const QString& path) {
    if (folder.isEmpty())
        return false;
    // canonicalFilePath() resolves links and ".." and is empty for a path that does not exist, so
    // a missing file counts as not in the folder.
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || file.isEmpty())
        return false;
#ifdef Q_OS_WIN
    const Qt::CaseSensitivity cs = Qt::CaseInsensitive;
#else
    const Qt::CaseSensitivity cs = Qt::CaseSensitive;
#endif
    // The closing slash keeps "/a/pic2/x.jpg" from passing as a file inside "/a/pic".
    const QString prefix = root.endsWith(u'/') ? root : root + u'/';
    return file.startsWith(prefix, cs);
}

// Only Unsupported uses kind and only TooManyPixels uses declared, so a caller with a plain file
// problem can leave both at their defaults.
QString problemText(Problem problem, const PictureFormat::Kind& kind, QSize declared) {
    switch (problem) {
    case Problem::None:
        return {};
    case Problem::Missing:
        return QStringLiteral("画像ファイルが見つかりません");
    case Problem::NotAFile:
        return QStringLiteral("画像ファイルではないため表示できません（フォルダーや装置など）");
    case Problem::TooLarge:
        return QStringLiteral("画像ファイルが大きすぎます（上限 %1）")
            .arg(BoundedReply::sizeText(maxFileBytes()));
    case Problem::Unreadable:
        return QStringLiteral("画像ファイルを読み込めません");
    case Problem::NotInFolder:
        return QStringLiteral("画像フォルダの外のファイルは表示しません");
    case Problem::UnknownFormat:
        return QStringLiteral("画像の形式がわからないため表示できません");
    case Problem::Unsupported:
        return QStringLiteral("この形式の画像は表示できません（%1）").arg(kind.name);
    case Problem::TooManyPixels:
        return QStringLiteral("画像が大きすぎるため表示できません（%1×%2）")
            .arg(declared.width())
            .arg(declared.height());
    case Problem::Broken:
        return QStringLiteral("画像を表示できません（壊れているか、読めない形式です）");
    }
    return {};
}

QString Picture::message() const {
    return problemText(problem, kind, declared);
}

namespace {

// With decoding false it stops before any pixel is decoded, which is how inspect() reports the
// problems decode() would meet up to that point. The order matters: format first, since the pixel
// limit depends on it, then size, then decoding.
Picture decodeOrInspect(const QByteArray& bytes, int maxEdge, bool decoding) {
    Picture picture;
    picture.kind = PictureFormat::sniff(bytes.left(PictureFormat::kHeadBytes));
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.kind.reader);
    if (!picture.kind.isKnown()) {
        // A format the toolkit knows by its contents and this program not by name (ICO, TGA, …).
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) {
            picture.problem = Problem::UnknownFormat;
            return picture;
        }
        // The kind is filled in from the reader, so an icon file gets reader "ico" and name "ICO",
        // and isKnown() becomes true for it.
        picture.kind.reader = reader.format();
        picture.kind.name = QString::fromLatin1(reader.format()).toUpper();
        picture.kind.extension = QString::fromLatin1(reader.format());
    } else if (!PictureFormat::canDecode(picture.kind)) {
        picture.problem = Problem::Unsupported;
        return picture;
    }
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    picture.declared = size;
    // Widened before multiplying: 50000×50000 is 2,500,000,000, more than an int holds.
    const qint64 pixels = size.isValid() ? qint64(size.width()) * size.height() : 0;
    const bool scaledAtDecoding = picture.kind.isJpeg() && !isWholeFrameJpeg(bytes);
    // A baseline JPEG of 12000×9000 has 108,000,000 pixels and passes, as it can be reduced while
    // decoding. The same size as a PNG or a progressive JPEG is over 33,554,432 and is refused.
    if (pixels > kMaxDeclaredPixels || (!scaledAtDecoding && pixels > kMaxDecodedPixels)) {
        picture.problem = Problem::TooManyPixels;
        return picture;
    }
    if (!decoding) {
        if (!size.isValid())
            picture.problem = Problem::Broken;
        return picture;
    }
    if (size.isValid()) {
        QSize target = size;
        // A 4000×3000 picture with maxEdge 1000 becomes 1000×750; a picture already within the
        // bound is not enlarged.
        if (maxEdge > 0 && (size.width() > maxEdge || size.height() > maxEdge))
            target = size.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio);
        // Only a JPEG that can be reduced at decoding gets here with so many pixels. For
        // 12000×9000 a half gives 6000×4500 = 27,000,000, which fits, so the divisor stays 2.
        if (qint64(target.width()) * target.height() > kMaxDecodedPixels) {
            // A half, a quarter or an eighth, which the JPEG decoder makes itself.
            int divisor = 2;
            while (qint64(size.width() / divisor) * (size.height() / divisor) > kMaxDecodedPixels)
                divisor *= 2;
            target = size / divisor;
        }
        // A very thin picture can round down to nothing: 5000×2 with maxEdge 100 gives 100×0,
        // which is raised to 100×1.
        if (target != size)
            reader.setScaledSize(target.expandedTo(QSize(1, 1)));
    }
    QImage image = reader.read();
    if (image.isNull()) {
        picture.problem = Problem::Broken;
        return picture;
    }
    // Covers what was not scaled to the bound while decoding, such as a picture whose size the
    // header did not give. The bound is a square, so turning the picture upright does not affect
    // it.
    if (maxEdge > 0 && (image.width() > maxEdge || image.height() > maxEdge))
        image = image.scaled(maxEdge, maxEdge, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.image = std::move(image);
    return picture;
}

} // namespace

Picture decode(const QByteArray& bytes, int maxEdge) {
    return decodeOrInspect(bytes, maxEdge, true);
}

Picture inspect(const QByteArray& bytes) {
    return decodeOrInspect(bytes, 0, false);
}

Picture readAndDecode(const QString& path, int maxEdge) {
    QByteArray bytes;
    const Problem problem = readFile(path, &bytes);
    if (problem != Problem::None) {
        Picture picture;
        picture.problem = problem;
        return picture;
    }
    return decode(bytes, maxEdge);
}

} // namespace PictureRead
