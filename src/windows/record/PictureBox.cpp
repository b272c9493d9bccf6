/*
 * Takes a picture as a ready image, a decoded result, a file or a web address, and paints the
 * state it is in. Each of these ways in starts with clear(), which drops the load before it, and
 * ends in finishLoad(), where the state becomes Shown or Failed and loadFinished is emitted. A web
 * picture passes two stages, the download and then a decode on a worker; a file is read and
 * decoded in one worker run. reply_ and fileWorker_ hold the stage still running, so at most one
 * of them counts at a time.
 */
#include "windows/record/PictureBox.h"

#include <QVBoxLayout>

#include <QTabWidget>

#include "platform/BackgroundWorker.h"
#include "transfer/BoundedReply.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QPainter>
#include <QStyle>

#include <memory>

PictureBox::PictureBox(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::NoFocus);
}

PictureBox::~PictureBox() {
    dropRunningLoad();
}

void PictureBox::dropRunningLoad() {
    // Deleting the download stops its transfer.
    delete reply_;
    // The read itself ends on its own; its picture is dropped.
    if (fileWorker_)
        fileWorker_->abandon();
}

// Emits no loadFinished, so a listener hears nothing of a load dropped here. The hint, the
// upscaling and the edge limit are settings of the box, not of the picture, and stay.
void PictureBox::clear() {
    dropRunningLoad();
    image_ = QImage();
    shrunk_ = QImage();
    failureText_.clear();
    problem_ = PictureRead::Problem::None;
    greyBox_ = false;
    state_ = State::Empty;
    update();
}

void PictureBox::setEmptyText(const QString& text) {
    emptyText_ = text;
    update();
}

void PictureBox::setUpscale(bool upscale) {
    upscale_ = upscale;
    update();
}

void PictureBox::showImage(const QImage& image) {
    clear();
    finishLoad(image);
}

void PictureBox::showPicture(const PictureRead::Picture& picture) {
    clear();
    finishPicture(picture);
}

void PictureBox::showFailed(const QString& text) {
    clear();
    finishLoad(QImage(), text);
}

void PictureBox::loadAddress(const QUrl& address) {
    clear();
    state_ = State::Loading;
    update();
    const QString scheme = address.scheme().toLower();
    // This failure is reported before loadAddress() returns, so a listener has to be connected
    // before the call.
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        finishLoad(QImage());
        return;
    }
    if (!network_)
        network_ = new QNetworkAccessManager(this);
    auto* reply = new BoundedReply(*network_, address, TransferLimits::image(), this);
    reply_ = reply;
    connect(reply, &BoundedReply::finished, this, [this, reply] {
        // The reply is still emitting its signal here, so it may only be deleted once control is
        // back in the event loop.
        reply->deleteLater();
        if (reply != reply_)
            return;
        // Reset before finishLoad() emits loadFinished: a slot that starts another load from there
        // runs dropRunningLoad(), which would otherwise delete the reply in the middle of its own
        // signal.
        reply_ = nullptr;
        switch (reply->outcome()) {
        case BoundedReply::Outcome::Complete:
            // A complete transfer does not yet mean a picture: the box stays in Loading until the
            // decode has told.
            decodeInBackground(reply->body());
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

// The worker's function captures copies and not the box, so it touches no widget state off the GUI
// thread, and a later setMaxEdge() leaves this decode alone. The shared result lives as long as
// either function holds it.
void PictureBox::decodeInBackground(const QByteArray& bytes) {
    state_ = State::Loading;
    auto decoded = std::make_shared<PictureRead::Picture>();
    const int edge = maxEdge_;
    fileWorker_ = BackgroundWorker::start(
        this,
        [bytes, edge, decoded](WorkerContext&) {
            *decoded = PictureRead::decode(bytes, edge);
            return WorkResult::done();
        },
        [this, decoded](const WorkResult&) {
            fileWorker_ = nullptr;
            finishPicture(*decoded);
        });
}

void PictureBox::loadFile(const QString& path, const QString& folder) {
    clear();
    state_ = State::Loading;
    update();
    auto decoded = std::make_shared<PictureRead::Picture>();
    const int edge = maxEdge_;
    fileWorker_ = BackgroundWorker::start(
        this,
        [path, folder, edge, decoded](WorkerContext&) {
            // The folder is checked before readAndDecode(), which a path failing the check does
            // not reach; exists() then only picks the reason told. An empty folder means no
            // restriction.
            if (!folder.isEmpty() && !PictureRead::isInFolder(folder, path))
                decoded->problem = QFileInfo::exists(path) ? PictureRead::Problem::NotInFolder
                                                           : PictureRead::Problem::Missing;
            else
                *decoded = PictureRead::readAndDecode(path, edge);
            // A file that cannot be shown is still a finished job: the reason travels in the
            // decoded picture's problem, not in the WorkResult.
            return WorkResult::done();
        },
        [this, decoded](const WorkResult&) {
            fileWorker_ = nullptr;
            finishPicture(*decoded);
        });
}

void PictureBox::finishPicture(const PictureRead::Picture& picture) {
    const PictureRead::Problem problem = picture.problem;
    finishLoad(picture.image, picture.message());
    // Set after finishLoad(), which knows only None or Broken and clears the grey box.
    problem_ = problem;
    // A picture kept as it came whose format cannot be shown here: a grey box in its place.
    greyBox_ = problem == PictureRead::Problem::Unsupported || problem == PictureRead::Problem::UnknownFormat;
    update();
}

// A null image means failure, whatever the text says; an empty text is replaced by the general
// one.
void PictureBox::finishLoad(const QImage& image, const QString& failureText) {
    image_ = image;
    // paintEvent() compares sizes only, so a copy left from the last picture would be drawn for a
    // new one that scales to the same size.
    shrunk_ = QImage();
    state_ = image.isNull() ? State::Failed : State::Shown;
    problem_ = image.isNull() ? PictureRead::Problem::Broken : PictureRead::Problem::None;
    greyBox_ = false;
    failureText_ = image.isNull()
                       ? (failureText.isEmpty() ? QStringLiteral("画像を表示できません") : failureText)
                       : QString();
    update();
    emit loadFinished(state_ == State::Shown);
}

// In a box of 400×300 an 800×400 picture becomes 400×200 at (0, 50). One of 100×100 keeps its size
// at (150, 100), or with upscaling becomes 300×300 at (50, 0).
QRect PictureBox::pictureRect() const {
    if (image_.isNull())
        return {};
    QSize size = image_.size();
    if (upscale_ || size.width() > width() || size.height() > height())
        size = size.scaled(this->size(), Qt::KeepAspectRatio);
    return QRect(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    switch (state_) {
    case State::Shown: {
        const QRect target = pictureRect();
        if (target.width() < image_.width()) {
            // A large photo drawn small: scaled once for the box's size, not at every paint.
            if (shrunk_.size() != target.size())
                shrunk_ = image_.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(target.topLeft(), shrunk_);
        } else {
            // At its own size the picture is drawn pixel for pixel, without smoothing.
            painter.setRenderHint(QPainter::SmoothPixmapTransform, target.size() != image_.size());
            painter.drawImage(target, image_);
        }
        break;
    }
    case State::Loading:
        painter.setPen(palette().color(QPalette::PlaceholderText));
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignLeft | Qt::AlignTop,
                         QStringLiteral("読み込み中..."));
        break;
    case State::Failed: {
        if (greyBox_) {
            const QRect box = rect().adjusted(4, 4, -4, -4);
            painter.fillRect(box, QColor(0xC8, 0xC8, 0xC8));
            painter.setPen(QColor(0x30, 0x30, 0x30));
            painter.drawText(box.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, failureText_);
            break;
        }
        const int side = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
        const QPixmap icon = style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(side);
        painter.drawPixmap(8, 8, icon);
        painter.setPen(palette().color(QPalette::WindowText));
        // With an icon of 32 the text starts at 48 and is width() - 56 wide, which leaves a margin
        // of 8 on the right.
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

// The tab widget owns the pages and each page its box, so the pointers put into the array are
// valid only as long as the tabs live.
QTabWidget* makeImageTabs(QWidget* parent, std::array<PictureBox*, 3>& boxes) {
    auto* tabs = new QTabWidget(parent);
    tabs->setObjectName(QStringLiteral("imageTabs"));
    for (int n = 0; n < 3; ++n) {
        auto* page = new QWidget;
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(3, 3, 3, 3);
        boxes[n] = new PictureBox(page);
        // The boxes are a few hundred pixels: a 6000×4000 photo is decoded at a size that stays
        // sharp on a large screen, at a tenth of the memory.
        boxes[n]->setMaxEdge(2048);
        boxes[n]->setObjectName(QStringLiteral("pictureBox%1").arg(n + 1));
        pageLayout->addWidget(boxes[n]);
        tabs->addTab(page, QStringLiteral("画像%1").arg(n + 1));
    }
    return tabs;
}
