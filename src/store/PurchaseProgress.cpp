/*
 * Converts steps to and from their names and numbers and moves a progress between steps, relying
 * throughout on the enum's numeric order.
 */
#include "store/PurchaseProgress.h"

namespace {
// Indexed by the step's number, so the order has to match the enum.
const std::array<QString, kProgressStepCount>& names() {
    static const std::array<QString, kProgressStepCount> n = {
        QStringLiteral("未入金"), QStringLiteral("入金済"), QStringLiteral("発送済"),
        QStringLiteral("受取済"), QStringLiteral("評価済")};
    return n;
}
} // namespace

QString progressStepName(ProgressStep step) {
    return names()[size_t(step)];
}

std::optional<ProgressStep> progressStepOfName(const QString& name) {
    const QString trimmed = name.trimmed();
    for (int i = 0; i < kProgressStepCount; ++i)
        if (names()[size_t(i)] == trimmed)
            return ProgressStep(i);
    return std::nullopt;
}

std::optional<ProgressStep> progressStepOfNumber(int number) {
    if (number < 0 || number >= kProgressStepCount)
        return std::nullopt;
    return ProgressStep(number);
}

void PurchaseProgress::moveTo(ProgressStep to, const QDate& today) {
    step = to;
    // A date already there is kept. Going back from Rated to Paid keeps the Unpaid and Paid dates
    // and clears the three later ones.
    if (!dates[size_t(to)].isValid())
        dates[size_t(to)] = today;
    for (int later = int(to) + 1; later < kProgressStepCount; ++later)
        dates[size_t(later)] = QDate();
}
