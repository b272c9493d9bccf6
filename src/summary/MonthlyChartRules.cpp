/*
 * Derives the chart's amount axis from the bucket totals: a round step first, then both ends moved
 * outward to multiples of it.
 */
#include "summary/MonthlyChartRules.h"

#include <algorithm>
#include <cmath>

namespace {

// A round step that splits span into about five parts.
qint64 roundStep(qint64 span) {
    // At least 1, because log10(0) has no finite value.
    const double rough = double(std::max<qint64>(span, 1)) / 5.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    const double fraction = rough / power;
    const double nice = fraction <= 1 ? 1 : fraction <= 2 ? 2 : fraction <= 5 ? 5 : 10;
    return std::max<qint64>(1, qint64(nice * power));
}

} // namespace

AmountScale AmountScale::of(const std::vector<SpendingSummary::Bucket>& buckets) {
    AmountScale s;
    qint64 top = 0, bottom = 0;
    for (const SpendingSummary::Bucket& b : buckets) {
        top = std::max(top, b.total);
        bottom = std::min(bottom, b.total);
    }
    // Totals up to 12,300 give 2,460 as a rough fifth, 5,000 as step and 15,000 as top; without
    // any amounts step and top are both 1.
    s.step = roundStep(top - bottom);
    s.top = std::max<qint64>(s.step, (top + s.step - 1) / s.step * s.step);
    s.bottom = bottom >= 0 ? 0 : -((-bottom + s.step - 1) / s.step * s.step);
    return s;
}
