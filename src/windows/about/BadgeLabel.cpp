#include "windows/about/BadgeLabel.h"

#include <QMouseEvent>

BadgeLabel::BadgeLabel(QWidget* parent) : QLabel(parent) {
    setCursor(Qt::PointingHandCursor);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void BadgeLabel::mousePressEvent(QMouseEvent* event) {
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void BadgeLabel::mouseReleaseEvent(QMouseEvent* event) {
    // A click is a press and a release on the badge; dragging off it cancels.
    const bool click =
        pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}
