#include "windows/common/ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void boundToScreen(QWidget& window) {
    const QWidget* owner = window.parentWidget();
    const QScreen* screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame is measured on the owner where it is shown already; else a title bar and thin
    // edges are assumed.
    QSize frame(16, 40);
    if (owner && owner->isVisible())
        frame = owner->frameGeometry().size() - owner->size();
    window.resize(window.size().boundedTo(screen->availableGeometry().size() - frame));
}
