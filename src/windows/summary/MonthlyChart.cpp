/*
 * Turns the monthly buckets into a chart widget through one of two bodies, chosen at compile time
 * by GAVELO_HAS_QT_CHARTS. The first gives a single bar set a month axis and an amount axis and
 * wraps the chart in a view; the second leaves the drawing to a painted widget. In both, a bar's
 * index is its index in months, which ties bar, name and tooltip together. Both widgets carry the
 * object name chartView.
 */
#include "windows/summary/MonthlyChart.h"

#include "summary/Totals.h"
#include "windows/common/DesignScale.h"
#include "windows/summary/PaintedMonthlyChart.h"

#if GAVELO_HAS_QT_CHARTS
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCursor>
#include <QGraphicsSimpleTextItem>
#include <QLocale>
#include <QToolTip>
#include <QValueAxis>

#include <algorithm>

QWidget* createMonthlyChart(const std::vector<SpendingSummary::Bucket>& months, QWidget* parent) {
    auto* bars = new QBarSet(QStringLiteral("支出"));
    QStringList names;
    for (size_t i = 0; i < months.size(); ++i) {
        // The axis skips a category it already holds, which would shift the names after it.
        // Unnamed bar 0 therefore gets one zero-width space, bar 4 five.
        bars->append(double(months[i].total));
        // A category needs a name of its own; the unnamed ones get distinct invisible names.
        names << (MonthlyChart::isNamed(int(i), int(months.size()))
                      ? months[i].label
                      : QString(qsizetype(i + 1), QChar(0x200B)));
    }
    bars->setColor(QColor(0x2d, 0x5a, 0xa8));

    auto* series = new QBarSeries;
    series->append(bars);
    series->setBarWidth(0.8);

    auto* chart = new QChart;
    chart->setTitle(QString::fromUtf8(MonthlyChart::kTitle));
    chart->addSeries(series);
    chart->legend()->hide();
    chart->setAnimationOptions(QChart::NoAnimation);

    auto* axisMonths = new QBarCategoryAxis;
    axisMonths->append(names);
    axisMonths->setTruncateLabels(false);
    // A series can be attached only to an axis of the same chart, so addSeries and addAxis both
    // come before attachAxis.
    chart->addAxis(axisMonths, Qt::AlignBottom);
    series->attachAxis(axisMonths);

    // The amounts in the program's Japanese locale, grouped by thousands ("120,000").
    chart->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    chart->setLocalizeNumbers(true);
    auto* amounts = new QValueAxis;
    amounts->setObjectName(QStringLiteral("amountAxis"));
    amounts->setLabelFormat(QStringLiteral("%.0f"));
    // Starting both at 0 keeps the zero line in range: totals 300 and -50 give -50 to 300. If no
    // total is above 0 the upper end becomes 1, so the range is never empty. applyNiceNumbers then
    // rounds the ends, and so must follow setRange.
    qint64 top = 0, bottom = 0;
    for (const SpendingSummary::Bucket& m : months) {
        top = std::max(top, m.total);
        bottom = std::min(bottom, m.total);
    }
    amounts->setRange(double(bottom), double(std::max<qint64>(top, 1)));
    amounts->applyNiceNumbers();
    chart->addAxis(amounts, Qt::AlignLeft);
    series->attachAxis(amounts);

    // The unit stands level above the amounts, where it reads without turning one's head; an
    // axis title would be turned on its side.
    auto* unit = new QGraphicsSimpleTextItem(QStringLiteral("（円）"), chart);
    unit->setData(0, QStringLiteral("amountUnit"));
    // The plot area is known only after layout and moves with each resize, so the unit is placed
    // from the signal. With the area's left edge at 60 and a text 30 wide it starts at 45.
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [unit](const QRectF& area) {
        const QRectF box = unit->boundingRect();
        unit->setPos(std::max(0.0, area.left() - box.width() / 2), area.top() - box.height() * 1.3);
    });

    // The view takes ownership of the chart, and with it the series, the axes and the unit.
    auto* view = new QChartView(chart, parent);
    view->setObjectName(QStringLiteral("chartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setMinimumSize(DesignScale(view->font()).size(360, 260));

    // months is captured by copy because the slot runs long after the caller's reference may be
    // gone.
    QObject::connect(bars, &QBarSet::hovered, view, [months](bool entered, int index) {
        if (!entered || index < 0 || size_t(index) >= months.size()) {
            QToolTip::hideText();
            return;
        }
        const SpendingSummary::Bucket& m = months[size_t(index)];
        QToolTip::showText(QCursor::pos(),
                           QStringLiteral("%1　%2件　%3")
                               .arg(m.label, Totals::groupedDigits(m.count), Totals::yen(m.total)));
    });
    return view;
}
#else
QWidget* createMonthlyChart(const std::vector<SpendingSummary::Bucket>& months, QWidget* parent) {
    return new PaintedMonthlyChart(months, parent);
}
#endif
