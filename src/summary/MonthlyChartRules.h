#pragma once

#include "summary/SpendingSummary.h"

#include <vector>

// What every drawing of the monthly spending chart shares, on screen or on paper: its title,
// the amount axis and which bars carry their month's name.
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

// The amount axis of the chart: from bottom to top (0 included) in round steps (1, 2 or 5 times
// a power of ten) of about a fifth of the span.
struct AmountScale {
    qint64 bottom = 0;
    qint64 top = 1;
    qint64 step = 1;

    static AmountScale of(const std::vector<SpendingSummary::Bucket>& buckets);
};
