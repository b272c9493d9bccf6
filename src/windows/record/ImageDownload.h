#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

class BoundedReply;
class QNetworkAccessManager;

// Downloads the images of a save one after the other and writes each into the image folder as
// a JPEG file, whatever format it came in. Runs on the event loop, so the window keeps painting.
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

    explicit ImageDownload(QObject* parent = nullptr);
    ~ImageDownload() override;

    // Starts the run; finished() follows (queued, also for an empty list).
    void start(const QString& folder, const QList<Item>& items);
    // Stops a run without a finished().
    void abort();
    bool isRunning() const { return running_; }

    // Writes an image as a JPEG file through a save file, so a failed write
    // leaves no half-written file. An image with transparency is laid on white. Empty on success.
    static QString writeJpeg(const QImage& image, const QString& path);

signals:
    // Empty on success; otherwise what went wrong, for the user.
    void finished(const QString& error);
    // One image of the run is in its file.
    void written(const QString& path);

private:
    void next();
    void fail(const QString& error);

    QNetworkAccessManager* network_;
    QPointer<BoundedReply> reply_;
    QString folder_;
    QList<Item> items_;
    QStringList created_;
    qsizetype index_ = 0;
    bool running_ = false;
};
