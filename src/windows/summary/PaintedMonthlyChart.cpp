/*
 * Draws the chart with a painter and answers tooltips from the same geometry. plotArea sets the
 * margins from the font, AmountScale gives the range and step of the amounts, and the plot's width
 * is split into equal slots, one a month. Everything is worked out anew from months_, the font and
 * the widget's size at each call, so a resize leaves no stored layout to refresh. A change to the
 * slots has to be made in barRect, barAt and the month names in paintEvent alike.
 */
#include "windows/summary/PaintedMonthlyChart.h"

#include "summary/MonthlyChartRules.h"
#include "summary/Totals.h"
#include "windows/common/DesignScale.h"
#include "windows/summary/MonthlyChart.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace {

// The same blue as the bars of the Qt Charts body in MonthlyChart.cpp; change both together.
const QColor kBarColour(0x2d, 0x5a, 0xa8);
const QColor kGridColour(0xdd, 0xdd, 0xdd);

} // namespace

PaintedMonthlyChart::PaintedMonthlyChart(std::vector<SpendingSummary::Bucket> months, QWidget* parent)
    : QWidget(parent), months_(std::move(months)) {
    setObjectName(QStringLiteral("chartView"));
    // paintEvent does not clear the background itself; Qt fills it with the white set here, which
    // is also what a grabbed picture shows.
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setMinimumSize(DesignScale(font()).size(360, 260));
}

QSize PaintedMonthlyChart::sizeHint() const {
    return DesignScale(font()).size(540, 360);
}

// Margins are in font heights, and the left one also holds the wider of the two end labels, since
// "-100,000" can be longer than "50,000". With font height 16 and labels 50 wide, a widget of 540
// by 360 leaves 450 by 288. The lower limit of 1 keeps a tiny widget from giving barAt a zero
// width to divide by.
QRectF PaintedMonthlyChart::plotArea() const {
    const QFontMetrics fm(font());
    const AmountScale s = AmountScale::of(months_);
    const int labelWidth = std::max(fm.horizontalAdvance(Totals::groupedDigits(s.top)),
                                    fm.horizontalAdvance(Totals::groupedDigits(s.bottom)));
    const double left = labelWidth + fm.height() * 1.5;
    const double top = fm.height() * 2.5;
    const double right = fm.height();
    const double bottom = fm.height() * 2.0;
    return QRectF(left, top, std::max(1.0, width() - left - right), std::max(1.0, height() - top - bottom));
}

// Bars grow from the zero line, not from the bottom of the plot. With the plot's bottom at 300, a
// height of 200 and a scale from -100 to 300, a yen is 0.5 high and zero lies at 250. A total of
// 200 then spans 150 to 250, and -50 spans 250 to 275. An index out of range gives an empty
// rectangle.
QRectF PaintedMonthlyChart::barRect(int index) const {
    if (index < 0 || size_t(index) >= months_.size())
        return {};
    const QRectF area = plotArea();
    const AmountScale s = AmountScale::of(months_);
    const double slot = area.width() / double(months_.size());
    const double perYen = area.height() / double(s.top - s.bottom);
    const double zeroY = area.bottom() + double(s.bottom) * perYen;
    const double valueY = zeroY - double(months_[size_t(index)].total) * perYen;
    const double left = area.left() + slot * index + slot * 0.1;
    return QRectF(QPointF(left, std::min(zeroY, valueY)), QSizeF(slot * 0.8, std::abs(zeroY - valueY)));
}

// The whole slot counts, gaps and the space above the bar included, so a month with a tiny bar can
// still be pointed at.
int PaintedMonthlyChart::barAt(const QPoint& point) const {
    const QRectF area = plotArea();
    if (months_.empty() || !area.contains(point))
        return -1;
    const int index = int((point.x() - area.left()) / (area.width() / double(months_.size())));
    // contains accepts the right edge too: with 3 months over a width of 450, offset 450 gives 3,
    // which is clamped to 2.
    return std::clamp(index, 0, int(months_.size()) - 1);
}

bool PaintedMonthlyChart::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = barAt(help->pos());
        if (index < 0) {
            QToolTip::hideText();
        } else {
            const SpendingSummary::Bucket& m = months_[size_t(index)];
            QToolTip::showText(help->globalPos(),
                               QStringLiteral("%1　%2件　%3")
                                   .arg(m.label, Totals::groupedDigits(m.count), Totals::yen(m.total)),
                               this);
        }
        // Handled even when no bar is hit, so QWidget does not go on to show a tooltip of its own.
        return true;
    }
    return QWidget::event(event);
}

void PaintedMonthlyChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(font());
    const QRectF area = plotArea();
    const AmountScale s = AmountScale::of(months_);

    QFont titleFont = font();
    titleFont.setBold(true);
    painter.setFont(titleFont);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRectF(0, fm.height() * 0.5, width(), fm.height() * 1.5), Qt::AlignCenter,
                     QString::fromUtf8(MonthlyChart::kTitle));
    // Back to the plain font: fm measured that one, and the amounts and names below are placed by
    // it.
    painter.setFont(font());
    painter.drawText(QRectF(0, fm.height() * 0.5, area.left() - fm.height() * 0.5, fm.height() * 1.5),
                     Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("円"));

    // The amount axis: a line and a label at every step.
    const double perYen = area.height() / double(s.top - s.bottom);
    // Needs a step above 0 to end. From -100 to 300 by 100 it draws five lines; the bars come
    // later and cover them.
    for (qint64 v = s.bottom; v <= s.top; v += s.step) {
        const double y = area.bottom() - double(v - s.bottom) * perYen;
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(QRectF(0, y - fm.height() / 2.0, area.left() - fm.height() * 0.5, fm.height()),
                         Qt::AlignRight | Qt::AlignVCenter, Totals::groupedDigits(v));
    }

    const int count = int(months_.size());
    for (int i = 0; i < count; ++i) {
        painter.fillRect(barRect(i), kBarColour);
        if (!MonthlyChart::isNamed(i, count))
            continue;
        const double slot = area.width() / double(count);
        const double centre = area.left() + slot * (i + 0.5);
        const QString& name = months_[size_t(i)].label;
        const double w = fm.horizontalAdvance(name) + fm.height();
        painter.setPen(palette().color(QPalette::WindowText));
        // Keeps the names at the ends inside the widget: a centre at 20 and a width of 80 would
        // start at -20 and is moved to 0. The inner max keeps the upper bound from falling below
        // the lower, which std::clamp requires.
        const double left = std::clamp(centre - w / 2, 0.0, std::max(0.0, width() - w));
        painter.drawText(QRectF(left, area.bottom() + fm.height() * 0.3, w, fm.height()), Qt::AlignCenter,
                         name);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    // Drawn last, over the bars. The horizontal line marks the bottom of the scale, which lies
    // below zero when a total is negative.
    painter.drawLine(area.bottomLeft(), area.bottomRight());
    painter.drawLine(area.bottomLeft(), area.topLeft());
}
