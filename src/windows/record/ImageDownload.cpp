/*
 * Fetches a list of images strictly one at a time and stores each as a JPEG. start() resets the
 * run and queues next(), which requests the item at index_; the reply's handler decodes, writes,
 * advances index_ and calls next() again until the list is used up. running_ and reply_ tell a
 * live run from a stopped one, and a run that is not aborted ends in a single finished().
 */
#include "windows/record/ImageDownload.h"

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

void ImageDownload::start(const QString& folder, const QList<Item>& items) {
    abort();
    folder_ = folder;
    items_ = items;
    created_.clear();
    index_ = 0;
    running_ = true;
    // Queued so that the caller gets control back before finished() can arrive, even for an empty
    // list or a bad first address.
    QTimer::singleShot(0, this, &ImageDownload::next);
}

void ImageDownload::abort() {
    running_ = false;
    // Deleting the download stops its transfer.
    delete reply_;
}

void ImageDownload::fail(const QString& error) {
    // Cleared before the signal, so a slot already sees isRunning() as false.
    running_ = false;
    emit finished(error);
}

void ImageDownload::next() {
    if (!running_)
        return;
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
        // The reply is still emitting its signal, so it must not be deleted directly here.
        reply->deleteLater();
        if (reply != reply_ || !running_)
            return;
        // From here on abort() finds nothing to delete, so a slot that calls it cannot destroy the
        // reply still in use below.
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
        // The format is detected from the bytes, so a web page sent in place of an image ends the
        // run here.
        const QImage image = QImage::fromData(reply->body());
        if (image.isNull()) {
            fail(QStringLiteral("画像として読み込めません: ") + item.address.toString());
            return;
        }
        if (!QDir().mkpath(folder_)) {
            fail(QStringLiteral("画像フォルダを作成できません: ") + QDir::toNativeSeparators(folder_));
            return;
        }
        const QString path = QDir(folder_).filePath(item.fileName);
        // Must be asked before the write, which would make the answer true every time.
        const bool existed = QFileInfo::exists(path);
        const QString error = writeJpeg(image, path);
        if (!error.isEmpty()) {
            fail(error);
            return;
        }
        if (!existed && !created_.contains(path))
            created_ << path;
        emit written(path);
        ++index_;
        next();
    });
}

QString ImageDownload::writeJpeg(const QImage& image, const QString& path) {
    QImage opaque = image;
    // JPEG stores no alpha channel, so transparent pixels need a defined background.
    if (image.hasAlphaChannel()) {
        opaque = QImage(image.size(), QImage::Format_RGB32);
        opaque.fill(Qt::white);
        QPainter painter(&opaque);
        painter.drawImage(0, 0, image);
    }
    QSaveFile file(path);
    // The data goes to a temporary file that replaces the target only in commit(); if an earlier
    // step fails, an existing file at that path keeps its content.
    if (file.open(QIODevice::WriteOnly) && opaque.save(&file, "JPG") && file.commit())
        return QString();
    return QStringLiteral("画像ファイルを書き込めないため保存できませんでした。画像フォルダに書き込めるか、"
                          "空き容量があるか確かめてください。\n") +
           QDir::toNativeSeparators(path) + QStringLiteral(" (") + file.errorString() + QStringLiteral(")");
}
