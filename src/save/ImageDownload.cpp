/*
 * Fetches a list of pictures one after another over HTTP or HTTPS and stores them in one folder.
 * Each item passes from the address check through a bounded transfer to the writing step, which
 * moves the shared index on and asks for the next item. JPEG data is stored byte for byte, other
 * pictures that decode are converted to JPEG, and the rest is stored raw under a name obtained
 * from the caller's callback. The first error ends the run, and files already written stay on
 * disk.
 */
#include "save/ImageDownload.h"

#include "pictures/PictureRead.h"
#include "transfer/BoundedReply.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QSaveFile>
#include <QTimer>

ImageDownload::ImageDownload(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this)) {}

ImageDownload::~ImageDownload() {
    abort();
}

// Drops a run still under way before resetting the state. The first step is queued on the event
// loop, so no signal of the new run is emitted before this returns.
void ImageDownload::start(const QString& folder, const QList<Item>& items, NameFor nameFor) {
    abort();
    folder_ = folder;
    items_ = items;
    nameFor_ = std::move(nameFor);
    created_.clear();
    unshown_.clear();
    index_ = 0;
    running_ = true;
    QTimer::singleShot(0, this, &ImageDownload::next);
}

void ImageDownload::abort() {
    running_ = false;
    // Deleting the download stops its transfer.
    delete reply_;
}

// The running flag is cleared before the signal, so a slot may already begin another run. Callers
// return right after this.
void ImageDownload::fail(const QString& error) {
    running_ = false;
    emit finished(error);
}

void ImageDownload::next() {
    if (!running_)
        return;
    // With two items the index goes 0, 1, and at 2 the run ends with an empty error text; an empty
    // list ends here at once.
    if (index_ >= items_.size()) {
        running_ = false;
        emit finished(QString());
        return;
    }
    const Item& item = items_[index_];
    const QString scheme = item.address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        fail(QStringLiteral("画像のアドレスが http または https ではありません: ") + item.address.toString());
        return;
    }
    auto* reply = new BoundedReply(*network_, item.address, TransferLimits::image(), this);
    reply_ = reply;
    connect(reply, &BoundedReply::finished, this, [this, reply] {
        // Deletion is deferred because the reply is still emitting its signal.
        reply->deleteLater();
        // A reply that was replaced or aborted must not touch the current run's items.
        if (reply != reply_ || !running_)
            return;
        // Cleared before the outcome is handled, so an abort from a slot of our signals does not
        // delete the reply in the middle of its own signal.
        reply_ = nullptr;
        const Item& item = items_[index_];
        switch (reply->outcome()) {
        case BoundedReply::Outcome::Complete:
            break;
        case BoundedReply::Outcome::TooLarge:
            fail(QStringLiteral("画像が大きすぎます（上限 %1）: ")
                     .arg(BoundedReply::sizeText(reply->limits().maxBytes)) +
                 item.address.toString());
            return;
        default: {
            const QString reason = reply->stopReason().isEmpty() ? reply->errorString() : reply->stopReason();
            fail(QStringLiteral("画像をダウンロードできません: ") + item.address.toString() +
                 QStringLiteral(" (") + reason + QStringLiteral(")"));
            return;
        }
        }
        keep(reply->body());
    });
}

namespace {

QString writeFailure(const QString& path, const QString& reason) {
    return QStringLiteral("画像ファイルを書き込めないため保存できませんでした。画像フォルダに書き込めるか、"
                          "空き容量があるか確かめてください。\n") +
           QDir::toNativeSeparators(path) + QStringLiteral(" (") + reason + QStringLiteral(")");
}

} // namespace

void ImageDownload::keep(const QByteArray& body) {
    Item& item = items_[index_];
    if (!QDir().mkpath(folder_)) {
        fail(QStringLiteral("画像フォルダを作成できません: ") + QDir::toNativeSeparators(folder_));
        return;
    }
    const PictureFormat::Kind kind = PictureFormat::sniff(body.left(PictureFormat::kHeadBytes));
    QString error;
    QString path = QDir(folder_).filePath(item.fileName);
    // Must be asked before writing, since afterwards the file would exist either way.
    bool existed = QFileInfo::exists(path);
    if (kind.isJpeg()) {
        // Kept as it came; a JPEG this program cannot show is still the seller's picture.
        const PictureRead::Picture header = PictureRead::inspect(body);
        if (header.problem != PictureRead::Problem::None)
            unshown_.append({index_, item.fileName, header.message()});
        error = writeBytes(body, path);
    } else {
        const PictureRead::Picture picture = PictureRead::decode(body);
        if (picture.isShown()) {
            error = writeJpeg(picture.image, path);
        } else {
            const QString name = nameFor_ ? nameFor_(index_, kind.extension, &error) : QString();
            if (name.isEmpty()) {
                fail(error.isEmpty() ? QStringLiteral("画像として読み込めません: ") + item.address.toString()
                                     : error);
                return;
            }
            // The name has changed, so the path and the existence check are made anew for it.
            item.fileName = name;
            path = QDir(folder_).filePath(name);
            existed = QFileInfo::exists(path);
            unshown_.append({index_, name, picture.message()});
            error = writeBytes(body, path);
        }
    }
    // A file begun is the run's own to take away, whether it was completed or not.
    if (!existed && !created_.contains(path))
        created_ << path;
    if (!error.isEmpty()) {
        fail(error);
        return;
    }
    emit written(path);
    // If a slot of the signal above aborted the run, the next step sees the cleared flag and
    // stops.
    ++index_;
    next();
}

QString ImageDownload::writeBytes(const QByteArray& bytes, const QString& path) {
    // QSaveFile replaces the target only on commit, so a failed or short write leaves an earlier
    // file of that name intact.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return QString();
    return writeFailure(path, file.errorString());
}

QString ImageDownload::writeJpeg(const QImage& image, const QString& path) {
    QImage opaque = image;
    // JPEG has no alpha channel, so transparent parts are laid over white. The painter's scope
    // ends before the image is saved.
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && opaque.save(&file, "JPG") && file.commit())
        return QString();
    return writeFailure(path, file.errorString());
}
