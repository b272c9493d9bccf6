/*
 * Draws one image that comes from the web, from a file or straight from the caller. A new load or
 * picture first goes through clear, which drops the running load, so a late result cannot replace
 * a newer one. The ways a load can end meet in finishLoad, which sets the image, state and failure
 * text together, repaints and emits loadFinished. Downloads report by signal, while files are read
 * and decoded on a worker that hands its image back through a shared pointer.
 */
#include "windows/record/PictureBox.h"

#include <QVBoxLayout>

#include <QTabWidget>

#include "platform/BackgroundWorker.h"
#include "transfer/BoundedReply.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStyle>

#include <memory>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

// The worker's completion function uses this object, so the worker has to be abandoned before the
// object goes.
PictureBox::~PictureBox() {
    dropRunningLoad();
}

// Both pointers are QPointers and turn null when their object is deleted, so this can be called
// with nothing running.
void PictureBox::dropRunningLoad() {
    // Deleting the download stops its transfer.
    delete reply_;
    // The read itself ends on its own; its picture is dropped.
    if (fileWorker_)
        fileWorker_->abandon();
}

void PictureBox::clear() {
    dropRunningLoad();
    image_ = QImage();
    failureText_.clear();
    state_ = State::Empty;
    update();
}

void PictureBox::setEmptyText(const QString& text) {
    emptyText_ = text;
    update();
}

// A null image ends in the Failed state, not in Empty.
void PictureBox::showImage(const QImage& image) {
    clear();
    finishLoad(image);
}

void PictureBox::showFailed() {
    clear();
    finishLoad(QImage());
}

void PictureBox::loadAddress(const QUrl& address) {
    clear();
    state_ = State::Loading;
    update();
    const QString scheme = address.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishLoad(QImage());
        return;
    }
    // The network manager is made on first use, so a box that never loads from the web has none.
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    auto* reply = new BoundedReply(*network_, address, TransferLimits::image(), this);
    reply_ = reply;
    connect(reply, &BoundedReply::finished, this, [this, reply] {
        // The reply is still emitting its signal, so its deletion waits for the event loop.
        reply->deleteLater();
        // Only the current reply may change the picture.
        if (reply != reply_)
            return;
        reply_ = nullptr;
        switch (reply->outcome()) {
        case BoundedReply::Outcome::Complete:
            // Bytes that are no readable picture give a null image, which finishLoad treats as a
            // failure.
            finishLoad(QImage::fromData(reply->body()));
            break;
        case BoundedReply::Outcome::TooLarge:
            finishLoad(QImage(), QStringLiteral("画像が大きすぎます（上限 %1）")
                                     .arg(BoundedReply::sizeText(reply->limits().maxBytes)));
            break;
        case BoundedReply::Outcome::IdleTimeout:
        case BoundedReply::Outcome::Deadline:
            finishLoad(QImage(), QStringLiteral("画像を表示できません（タイムアウトしました）"));
            break;
        default:
            finishLoad(QImage());
            break;
        }
    });
}

void PictureBox::loadFile(const QString& path) {
    clear();
    state_ = State::Loading;
    update();
    // The worker fills this image and the completion function reads it afterwards. Shared
    // ownership keeps it alive even if the box is destroyed during the read.
    auto loaded = std::make_shared<QImage>();
    fileWorker_ = BackgroundWorker::start(
        this,
        [path, loaded](WorkerContext&) {
            QByteArray bytes;
            {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    return WorkResult::error(file.errorString());
                bytes = file.readAll();
            }
            *loaded = QImage::fromData(bytes);
            return WorkResult::done();
        },
        [this, loaded](const WorkResult&) {
            // The result needs no look: after a read error the image is still null, so finishLoad
            // shows the failure.
            fileWorker_ = nullptr;
            finishLoad(*loaded);
        });
}

void PictureBox::finishLoad(const QImage& image, const QString& failureText) {
    image_ = image;
    state_ = image.isNull() ? State::Failed : State::Shown;
    failureText_ = image.isNull()
                       ? (failureText.isEmpty() ? QStringLiteral("画像を表示できません") : failureText)
                       : QString();
    update();
    // The signal goes out last, when state, image and text agree, so a receiver can read them or
    // start another load.
    emit loadFinished(state_ == State::Shown);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (state_) {
    case State::Shown:
        painter.drawImage(0, 0, image_);
        break;
    case State::Loading:
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("読み込み中..."));
        break;
    case State::Failed: {
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side);
        painter.drawPixmap(8, 8, icon);
        painter.setPen(palette().color(QPalette::WindowText));
        // Leaves 8 pixels at the edges and between icon and text. With an icon of 32 in a box 200
        // wide, the text starts at 48, is 144 wide and ends at 192.
        painter.drawText(QRect(16 + side, 8, width() - 24 - side, side), Qt::AlignLeft | Qt::AlignVCenter,
                         failureText_);
        break;
    }
    case State::Empty:
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                         emptyText_);
        break;
    }
}

QTabWidget* makeImageTabs(QWidget* parent, std::array<PictureBox*, 3>& boxes) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QStringLiteral("imageTabs"));
    for (int n = 0; n < 3; ++n) {
        // The page is made without a parent; addTab hands it to the tab widget, which then owns it
        // and its box.
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(3, 3, 3, 3);
        boxes[n] = new PictureBox(page);
        // Names and titles count from 1, so boxes[0] is "pictureBox1" on the page "画像1".
        boxes[n]->setObjectName(QStringLiteral("pictureBox%1").arg(n + 1));
        pageLayout->addWidget(boxes[n]);
        tabs->addTab(page, QStringLiteral("画像%1").arg(n + 1));
    }
    return tabs;
}
