#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// A window's size and place, kept per user between showings and brought back on screen when
// the screens have changed since (one taken away, a smaller resolution).
namespace WindowPlacement {

// The saved area moved, and shrunk where needed, to lie wholly within the available area of the
// screen it overlaps most (the first screen when it overlaps none). Areas are without the
// window's frame; room for a frame is left around them.
QRect keptOnScreen(const QRect& saved, const QList<QRect>& availableAreas);

// Gives the window its saved size and place under key, if any, kept on the screens there are
// now; a maximized window is maximized again. False when nothing was saved.
bool restore(QWidget* window, const QString& key);
// Saves the window's normal (not maximized) size and place, and whether it is maximized.
void save(const QWidget* window, const QString& key);

} // namespace WindowPlacement
