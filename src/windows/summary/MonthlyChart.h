#pragma once

#include "SpendingSummary.h"

#include <vector>

class QWidget;

// The bar chart of spending per month, one bar a month, at most a few bars named so that the
// names stay readable, each bar's month, count and total in its tooltip. Drawn by Qt Charts
// where the build has it, otherwise by PaintedMonthlyChart (the Windows build's toolkit comes
// without the chart module).
QWidget* createMonthlyChart(const std::vector<SpendingSummary::Bucket>& months, QWidget* parent);

namespace MonthlyChart {
inline const char* const kTitle = "月別の支出";
// At most this many bars are named, evenly spread and none at the very edge.
constexpr int kNamedMonths = 6;
// Whether the bar at index of count bars carries its month's name.
inline bool isNamed(int index, int count) {
    const int every = count <= kNamedMonths ? 1 : (count + kNamedMonths - 1) / kNamedMonths;
    return index % every == every / 2;
}
} // namespace MonthlyChart
