#pragma once

#include <array>

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <QWidget>

class BackgroundWorker;
class BoundedReply;
class QNetworkAccessManager;

// Shows one image at its own size from the top-left corner, unscaled and clipped. It loads the
// image by itself in the background, from a web address or from a file; a new load or clear()
// drops the one before. It takes no keyboard focus.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    enum class State { Empty, Loading, Shown, Failed };

    explicit PictureBox(QWidget* parent = nullptr);
    ~PictureBox() override;

    // Loads from an http or https address, held to TransferLimits::image(); any other scheme
    // fails (nothing local is read through an address that came from the web).
    void loadAddress(const QUrl& address);
    // Reads the whole file on a worker thread; the file is closed as soon as it is read.
    void loadFile(const QString& path);
    void clear();
    // Shows a picture the program already holds (one the user gave), at once.
    void showImage(const QImage& image);
    // Shows the failure picture without loading anything (a location that cannot be read).
    void showFailed();

    // A hint drawn while the box is empty (none by default).
    void setEmptyText(const QString& text);

    State state() const { return state_; }
    // What the failure picture says: why the image cannot be shown.
    const QString& failureText() const { return failureText_; }
    const QImage& image() const { return image_; }

signals:
    // A load has ended, shown or failed.
    void loadFinished(bool shown);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void dropRunningLoad();
    void finishLoad(const QImage& image, const QString& failureText = QString());

    State state_ = State::Empty;
    QImage image_;
    QString failureText_;
    QString emptyText_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<BoundedReply> reply_;
    QPointer<BackgroundWorker> fileWorker_;
};

class QTabWidget;

// The pages "画像1" to "画像3", each holding one picture box inside a margin of 3; the boxes
// are returned in page order.
QTabWidget* makeImageTabs(QWidget* parent, std::array<PictureBox*, 3>& boxes);
