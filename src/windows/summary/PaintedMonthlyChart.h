#pragma once

#include "summary/SpendingSummary.h"

#include <QWidget>

#include <vector>

// The monthly bar chart drawn with a painter: a title, an amount axis with round steps, the bars
// and the names of a few months. Stands in where Qt Charts is not part of the build.
class PaintedMonthlyChart : public QWidget {
    Q_OBJECT
public:
    explicit PaintedMonthlyChart(std::vector<SpendingSummary::Bucket> months, QWidget* parent = nullptr);

    // The bar under a point of the widget, or -1.
    int barAt(const QPoint& point) const;
    // Where bar index is drawn.
    QRectF barRect(int index) const;

    QSize sizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF plotArea() const;

    std::vector<SpendingSummary::Bucket> months_;
};
