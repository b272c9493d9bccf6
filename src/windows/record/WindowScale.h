#pragma once

#include <QFontMetrics>
#include <QRect>
#include <QSize>
#include <QString>

#include <algorithm>
#include <cmath>

// Window layouts are drawn at a design font of 6 x 12 pixels per (half-width) character; this
// maps design pixels to the pixels of the font in use, so the windows grow with the font. The
// width is measured on letters and digits: a Japanese font reports full-width glyphs in its
// average character width, which would make every window twice as wide.
class WindowScale {
public:
    explicit WindowScale(const QFontMetrics& metrics)
        : x_(std::max(1.0, metrics.horizontalAdvance(kSample) / double(kSample.size()) / 6.0)),
          y_(std::max(1.0, metrics.height() / 12.0)) {}

    int x(int designX) const { return int(std::lround(designX * x_)); }
    int y(int designY) const { return int(std::lround(designY * y_)); }
    QSize size(int w, int h) const { return {x(w), y(h)}; }
    QRect rect(int left, int top, int w, int h) const { return {x(left), y(top), x(w), y(h)}; }

private:
    static inline const QString kSample =
        QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");

    double x_;
    double y_;
};
