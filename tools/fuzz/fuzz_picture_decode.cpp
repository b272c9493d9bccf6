// Feeds arbitrary bytes to the picture reader, as a download or a file of the image folder
// brings them: the kind told by the first bytes, the header looked at and the picture decoded
// at the thumbnail's size and whole. Besides crashes and sanitizer findings, it stops when a
// decoded picture is larger than the bounds allow, or a picture is shown whose header was
// refused.

#include "pictures/PictureFormat.h"
#include "pictures/PictureRead.h"

#include <QByteArray>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    PictureFormat::sniff(bytes.left(PictureFormat::kHeadBytes));
    const PictureRead::Picture header = PictureRead::inspect(bytes);
    for (const int edge : {128, 0}) {
        const PictureRead::Picture picture = PictureRead::decode(bytes, edge);
        if (!picture.isShown())
            continue;
        const QSize shown = picture.image.size();
        if (qint64(shown.width()) * shown.height() > PictureRead::kMaxDecodedPixels)
            std::abort();
        if (edge > 0 && (shown.width() > edge || shown.height() > edge))
            std::abort();
        if (header.problem == PictureRead::Problem::TooManyPixels ||
            header.problem == PictureRead::Problem::Unsupported)
            std::abort();
    }
    return 0;
}
