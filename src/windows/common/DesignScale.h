#pragma once

#include <QFont>
#include <QFontMetricsF>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <algorithm>

// The windows are laid out in pixels of a design font that measures 6 x 12 pixels per
// (half-width) character; this maps those pixels to the font the widget really uses. The width
// is measured on letters and digits: a Japanese font reports full-width glyphs in its average
// character width, which would make every window twice as wide.
class DesignScale {
public:
    explicit DesignScale(const QFont& font) {
        const QFontMetricsF fm(font);
        const QString sample =
            QStringLiteral("0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
        sx_ = std::max(1.0, fm.horizontalAdvance(sample) / sample.size() / 6.0);
        sy_ = std::max(1.0, fm.height() / 12.0);
    }

    int x(int designPixels) const { return int(designPixels * sx_ + 0.5); }
    int y(int designPixels) const { return int(designPixels * sy_ + 0.5); }
    QPoint pos(int left, int top) const { return {x(left), y(top)}; }
    QSize size(int w, int h) const { return {x(w), y(h)}; }
    QRect rect(int left, int top, int w, int h) const { return {x(left), y(top), x(w), y(h)}; }

private:
    double sx_ = 1.0;
    double sy_ = 1.0;
};
