#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>

#include <algorithm>
#include <cmath>

// Window layouts are drawn at a design font of 6 x 12 pixels per character; this maps design
// pixels to the pixels of the font in use, so the windows grow with the font.
class WindowScale {
public:
    explicit WindowScale(const QFontMetrics& metrics)
        : x_(std::max(1.0, metrics.averageCharWidth() / 6.0)), y_(std::max(1.0, metrics.height() / 12.0)) {}

    int x(int designX) const { return int(std::lround(designX * x_)); }
    int y(int designY) const { return int(std::lround(designY * y_)); }
    QSize size(int w, int h) const { return {x(w), y(h)}; }
    QRect rect(int left, int top, int w, int h) const { return {x(left), y(top), x(w), y(h)}; }

private:
    double x_;
    double y_;
};
