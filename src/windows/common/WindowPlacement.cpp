/*
 * Keeps a window's normal rectangle and its maximized flag in WindowMemory, under two keys built
 * from the caller's one. restore reads what save wrote and passes it through keptOnScreen, which
 * is plain rectangle arithmetic on the areas it is given.
 */
#include "windows/common/WindowPlacement.h"

#include "settings/RecentFiles.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Room for the frame the window manager adds: the title bar above, thin borders elsewhere.
constexpr int kFrameSide = 8;
constexpr int kFrameTop = 32;

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect common = a.intersected(b);
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

} // namespace

QRect WindowPlacement::keptOnScreen(const QRect& saved, const QList<QRect>& availableAreas) {
    if (availableAreas.isEmpty() || !saved.isValid())
        return saved;
    QRect screen = availableAreas.first();
    // Starting at 0 and asking for a strictly larger overlap leaves the first screen in place when
    // there is no overlap, and gives a tie to the earlier area.
    qint64 best = 0;
    for (const QRect& area : availableAreas)
        if (const qint64 o = overlap(saved, area); o > best) {
            best = o;
            screen = area;
        }
    const QRect room = screen.adjusted(kFrameSide, kFrameTop, -kFrameSide, -kFrameSide);
    QRect placed(saved.topLeft(),
                 QSize(std::min(saved.width(), room.width()), std::min(saved.height(), room.height())));
    // An area of 1920x1040 at 0,0 leaves room from x 8 to 1911. A window 400 wide at x 1800 ends
    // at 2199, so it moves left to start at 1512.
    if (placed.right() > room.right())
        placed.moveRight(room.right());
    if (placed.bottom() > room.bottom())
        placed.moveBottom(room.bottom());
    if (placed.left() < room.left())
        placed.moveLeft(room.left());
    if (placed.top() < room.top())
        placed.moveTop(room.top());
    return placed;
}

bool WindowPlacement::restore(QWidget* window, const QString& key) {
    const QRect saved = WindowMemory::value(key + QStringLiteral("/geometry")).toRect();
    if (!saved.isValid())
        return false;
    QList<QRect> areas;
    for (const QScreen* screen : QGuiApplication::screens())
        areas << screen->availableGeometry();
    window->setGeometry(keptOnScreen(saved, areas));
    // The normal geometry is set before this, so leaving the maximized state returns to it.
    if (WindowMemory::value(key + QStringLiteral("/maximized")).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    return true;
}

void WindowPlacement::save(const QWidget* window, const QString& key) {
    const bool maximized = window->isMaximized();
    const QRect normal = maximized || window->isMinimized() ? window->normalGeometry() : window->geometry();
    if (normal.isValid())
        WindowMemory::setValue(key + QStringLiteral("/geometry"), normal);
    WindowMemory::setValue(key + QStringLiteral("/maximized"), maximized);
}
