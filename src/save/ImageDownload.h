#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

class BoundedReply;
class QNetworkAccessManager;

// Downloads the images of a save one after the other and writes each into the image folder: a
// JPEG as it came, byte for byte (its EXIF orientation and data kept), a picture of another
// format that can be decoded converted to JPEG, and one that cannot be decoded here (HEIC, WebP
// without its reader, a picture too large to decode) as it came under a name with its own
// extension, given by nameFor, so that no picture ever stops a save. Runs on the event loop, so
// the window keeps painting.
// Each download is held to TransferLimits::image(). The first failure ends the whole run; files
// written before it stay. The run keeps the paths of the files it created, so that a save the
// store then refuses can take them away again; a file that was there before it is not among them.
class ImageDownload : public QObject {
    Q_OBJECT
public:
    struct Item {
        QUrl address;
        QString fileName; // a bare name, checked by the caller
    };
    // A picture written as it came that this program cannot show.
    struct Unshown {
        qsizetype index; // among the run's items
        QString fileName;
        QString reason; // for the user
    };
    // The bare name for the item's bytes kept under another extension (without the dot); empty,
    // with the reason for the user, when none could be given.
    using NameFor = std::function<QString(qsizetype index, const QString& extension, QString* error)>;

    explicit ImageDownload(QObject* parent = nullptr);
    ~ImageDownload() override;

    // Starts the run; finished() follows (queued, also for an empty list).
    void start(const QString& folder, const QList<Item>& items, NameFor nameFor = {});
    // Stops a run without a finished().
    void abort();
    bool isRunning() const { return running_; }
    // The pictures of the last run kept as they came that cannot be shown here.
    const QList<Unshown>& unshown() const { return unshown_; }

    // Writes an image as a JPEG file through a save file, so a failed write
    // leaves no half-written file. An image with transparency is laid on white. Empty on success.
    static QString writeJpeg(const QImage& image, const QString& path);
    // Writes bytes as they are through a save file. Empty on success.
    static QString writeBytes(const QByteArray& bytes, const QString& path);

signals:
    // Empty on success; otherwise what went wrong, for the user.
    void finished(const QString& error);
    // One image of the run is in its file.
    void written(const QString& path);

private:
    void next();
    void fail(const QString& error);
    void keep(const QByteArray& body);

    QNetworkAccessManager* network_;
    QPointer<BoundedReply> reply_;
    QString folder_;
    QList<Item> items_;
    QStringList created_;
    QList<Unshown> unshown_;
    NameFor nameFor_;
    qsizetype index_ = 0;
    bool running_ = false;
};
