#pragma once

#include "pictures/PictureRead.h"

#include <array>

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class BackgroundWorker;
class BoundedReply;
class QNetworkAccessManager;

// Shows one image whole, scaled down to fit the box and centred (a small one at its own size);
// with setUpscale() it fills the box, which then has the picture's proportions (the viewer's
// zoom). It loads and decodes the image by itself in the background, from a web address or from
// a file, within the bounds of PictureRead and upright; a new load or clear() drops the one
// before. A picture of a format that cannot be shown here is a grey box saying so. It takes no
// keyboard focus.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Shown, Failed };

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // Loads from an http or https address, held to TransferLimits::image(); any other scheme
    // fails (nothing local is read through an address that came from the web).
    void loadAddress(const QUrl& address);
    // Reads the file on a worker thread (a regular file, bounded in size); the file is closed as
    // soon as it is read. With a folder, only a file inside it is read (a row's picture never
    // leads out of the register's picture folder).
    void loadFile(const QString& path, const QString& folder = QString());
    void clear();
    // Shows a picture the program already holds (one the user gave), at once.
    void showImage(const QImage& image);
    // Shows a picture decoded already (a file the user chose), shown or not.
    void showPicture(const PictureRead::Picture& picture);
    // Shows the failure picture without loading anything (a location that cannot be read).
    void showFailed(const QString& text = QString());

    // Pictures decoded from now on are at most edge pixels wide and high (0: as large as
    // PictureRead decodes).
    void setMaxEdge(int edge) { maxEdge_ = edge; }
    // Whether the picture is drawn larger than its own size to fill the box.
    void setUpscale(bool upscale);
    // Where the picture is drawn in the box now.
    QRect pictureRect() const;

    // A hint drawn while the box is empty (none by default).
    void setEmptyText(const QString& text);

    State state() const { return state_; }
    // What the failure picture says: why the image cannot be shown.
    const QString& failureText() const { return failureText_; }
    // The picture as decoded (upright), whatever size it is drawn at.
    const QImage& image() const { return image_; }
    // Why the last picture is not shown (Problem::None while it is).
    PictureRead::Problem problem() const { return problem_; }

signals:
    // A load has ended, shown or failed.
    void loadFinished(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void dropRunningLoad();
    void finishLoad(const QImage& image, const QString& failureText = QString());
    void finishPicture(const PictureRead::Picture& picture);
    void decodeInBackground(const QByteArray& bytes);

    State state_ = State::Empty;
    QImage image_;
    QImage shrunk_; // the picture at the size it is drawn, when that is smaller
    QString failureText_;
    QString emptyText_;
    PictureRead::Problem problem_ = PictureRead::Problem::None;
    bool greyBox_ = false;
    bool upscale_ = false;
    int maxEdge_ = 0;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<BoundedReply> reply_;
    QPointer<BackgroundWorker> fileWorker_;
};

class QTabWidget;

// The pages "画像1" to "画像3", each holding one picture box inside a margin of 3; the boxes
// are returned in page order.
QTabWidget* makeImageTabs(QWidget* parent, std::array<PictureBox*, 3>& boxes);
