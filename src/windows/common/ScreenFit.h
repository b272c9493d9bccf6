#pragma once

class QWidget;

// Bounds a window's size by the free area of the screen it opens on (its owner's, else the
// primary one), less the frame the window manager adds, so that its title bar and its edges
// stay on a small screen or at a large text scale. Call once its first size is set.
void boundToScreen(QWidget& window);
