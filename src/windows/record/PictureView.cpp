/*
 * Holds a PictureBox in one of two layouts, chosen by zoom_: without a value the area sizes the
 * box, with one the box gets the picture's size times the zoom and can be scrolled. fit() and
 * setZoom() change zoom_ and leave the rest to apply(), which also runs when a load ends, so a
 * chosen zoom carries over to the next picture.
 */
#include "windows/record/PictureView.h"

#include "windows/record/PictureBox.h"

#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

PictureView::PictureView(QWidget* parent) : QScrollArea(parent), box_(new PictureBox) {
    setFrameShape(QFrame::NoFrame);
    setAlignment(Qt::AlignCenter);
    setWidget(box_);
    viewport()->installEventFilter(this);
    // A picture loaded later is shown the way chosen for this page.
    connect(box_, &PictureBox::loadFinished, this, [this] { apply(); });
    fit();
}

void PictureView::fit() {
    zoom_.reset();
    apply();
}

void PictureView::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, kMinZoom, kMaxZoom);
    apply();
}

// Steps from the scale now seen, so a picture fitted at 0.4 goes to 0.5. Without a picture the
// scale is 0 and the page keeps its mode.
void PictureView::zoomIn() {
    const double now = shownScale();
    if (now > 0)
        setZoom(now * kStep);
}

void PictureView::zoomOut() {
    const double now = shownScale();
    if (now > 0)
        setZoom(now / kStep);
}

double PictureView::shownScale() const {
    if (box_->image().isNull())
        return 0;
    if (zoom_)
        return *zoom_;
    const QSize image = box_->image().size();
    const QSize area = viewport()->size();
    // A 2000×1000 picture in an area of 800×600 gives min(0.4, 0.6) = 0.4. The cap of 1 matches
    // the box, which does not enlarge while fitted.
    return std::min(1.0,
                    std::min(double(area.width()) / image.width(), double(area.height()) / image.height()));
}

void PictureView::apply() {
    const QImage& image = box_->image();
    if (!zoom_ || image.isNull()) {
        // The box takes the whole area and draws the picture fitted into it.
        box_->setUpscale(false);
        setWidgetResizable(true);
    } else {
        // Centred on the same point of the picture as before, where the picture was larger than
        // the area.
        const double oldWidth = std::max(1, box_->width());
        const double oldHeight = std::max(1, box_->height());
        // Measured before the resize. With the bar at 300, an area 400 wide and a box of 1000, x
        // is 0.5; at a new width of 1250 the bar goes to 625 - 200 = 425.
        const double x = (horizontalScrollBar()->value() + viewport()->width() / 2.0) / oldWidth;
        const double y = (verticalScrollBar()->value() + viewport()->height() / 2.0) / oldHeight;
        // Must come before the resize, or the area would go on setting the box's size itself.
        setWidgetResizable(false);
        box_->setUpscale(true);
        box_->resize((QSizeF(image.size()) * *zoom_).toSize().expandedTo(QSize(1, 1)));
        horizontalScrollBar()->setValue(int(x * box_->width() - viewport()->width() / 2.0));
        verticalScrollBar()->setValue(int(y * box_->height() - viewport()->height() / 2.0));
    }
    emit zoomChanged();
}

bool PictureView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0)
                zoomIn();
            else if (delta < 0)
                zoomOut();
            // Consumed, so that the area does not scroll as well.
            return true;
        }
    }
    if (watched == viewport() && event->type() == QEvent::Resize && !zoom_)
        emit zoomChanged(); // the fitted scale follows the area
    return QScrollArea::eventFilter(watched, event);
}
