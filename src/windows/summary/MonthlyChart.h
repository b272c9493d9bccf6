#pragma once

#include "summary/MonthlyChartRules.h"
#include "summary/SpendingSummary.h"

#include <vector>

class QWidget;

// The bar chart of spending per month, one bar a month, at most a few bars named so that the
// names stay readable, each bar's month, count and total in its tooltip. Drawn by Qt Charts
// where the build has it, otherwise by PaintedMonthlyChart (the Windows build's toolkit comes
// without the chart module).
QWidget* createMonthlyChart(const std::vector<SpendingSummary::Bucket>& months, QWidget* parent);
