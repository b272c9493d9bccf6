/*
 * Paints the chart through one painter in a fixed order: title, unit, grid lines with their
 * figures, bars with month names, then the two axes over them. Margins and line widths are
 * multiples of the font's height, so the layout follows the font. The scale taken from the months
 * gives one factor from yen to height, which grid and bars share, so a bar's end can be read off
 * the grid.
 */
#include "report/PaperMonthlyChart.h"

#include "report/PdfTextMap.h"
#include "report/ReportFonts.h"
#include "summary/MonthlyChartRules.h"
#include "summary/Totals.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
const QColor kBarColour(0x2d, 0x5a, 0xa8);
const QColor kGridColour(0xcc, 0xcc, 0xcc);
} // namespace

void paintMonthlyChart(QPainter& painter, const QRectF& rect,
                       const std::vector<SpendingSummary::Bucket>& months, const QFont& font,
                       PdfTextMap* texts) {
    // Without months nothing is painted, not even the title; the slot width below divides by their
    // number.
    if (months.empty())
        return;
    painter.save();
    const QFontMetricsF fm(font);
    const double line = fm.height();
    const AmountScale s = AmountScale::of(months);
    // Both ends are measured because a negative bottom figure, with its sign, can be wider than
    // the top one.
    const double labelWidth = std::max(fm.horizontalAdvance(Totals::groupedDigits(s.top)),
                                       fm.horizontalAdvance(Totals::groupedDigits(s.bottom)));
    // The unit stands above the axis's top figure, a clear gap between them.
    const QRectF area(rect.left() + labelWidth + line, rect.top() + line * 3.2,
                      std::max(1.0, rect.width() - labelWidth - line * 2),
                      std::max(1.0, rect.height() - line * 5.2));

    const QFont titleFont = ReportFonts::boldOf(font);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    PdfTextMap::draw(painter, texts, QRectF(rect.left(), rect.top(), rect.width(), line * 1.5),
                     Qt::AlignCenter, QString::fromUtf8(MonthlyChart::kTitle));
    painter.setFont(font);
    PdfTextMap::draw(painter, texts, QRectF(rect.left(), rect.top() + line * 1.2, labelWidth, line),
                     Qt::AlignRight, QStringLiteral("円"));

    // The scale's top must lie above its bottom here, and its step must be positive for the loop
    // below to end.
    const double perYen = area.height() / double(s.top - s.bottom);
    QPen grid(kGridColour);
    grid.setWidthF(line / 20);
    for (qint64 v = s.bottom; v <= s.top; v += s.step) {
        const double y = area.bottom() - double(v - s.bottom) * perYen;
        painter.setPen(grid);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(Qt::black);
        PdfTextMap::draw(painter, texts, QRectF(rect.left(), y - line / 2, labelWidth, line),
                         Qt::AlignRight | Qt::AlignVCenter, Totals::groupedDigits(v));
    }

    const int count = int(months.size());
    const double slot = area.width() / double(count);
    // Bars start at zero, not at the bottom of the area. With a scale from -100 to 300 on a height
    // of 400, zero lies 100 above the bottom; a total of -50 then hangs 50 below that line.
    const double zeroY = area.bottom() + double(s.bottom) * perYen;
    for (int i = 0; i < count; ++i) {
        const double valueY = zeroY - double(months[size_t(i)].total) * perYen;
        painter.fillRect(QRectF(QPointF(area.left() + slot * (i + 0.1), std::min(zeroY, valueY)),
                                QSizeF(slot * 0.8, std::abs(zeroY - valueY))),
                         kBarColour);
        // The names mark the time axis, a month without purchases (and without a bar) included.
        if (!MonthlyChart::isNamed(i, count))
            continue;
        const QString& name = months[size_t(i)].label;
        const double w = fm.horizontalAdvance(name) + line;
        // The name is centred under its bar but pushed back inside the rectangle at either end.
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow, when a name is wider than the rectangle.
        const double left = std::clamp(area.left() + slot * (i + 0.5) - w / 2, rect.left(),
                                       std::max(rect.left(), rect.right() - w));
        PdfTextMap::draw(painter, texts, QRectF(left, area.bottom() + line * 0.3, w, line), Qt::AlignCenter,
                         name);
    }
    QPen axis(Qt::black);
    axis.setWidthF(line / 15);
    painter.setPen(axis);
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
    painter.restore();
}
