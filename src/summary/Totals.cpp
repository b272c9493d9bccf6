/*
 * Formats 64-bit amounts for display: groupedDigits does the grouping, yen adds the unit, and
 * totalText builds the status text from both.
 */
#include "summary/Totals.h"

namespace Totals {

QString groupedDigits(qint64 value) {
    // The magnitude as unsigned, so that the smallest 64-bit value keeps its digits.
    const quint64 magnitude = value < 0 ? quint64(0) - quint64(value) : quint64(value);
    const QString digits = QString::number(magnitude);
    QString out;
    out.reserve(digits.size() + digits.size() / 3 + 1);
    if (value < 0)
        out += u'-';
    for (qsizetype i = 0; i < digits.size(); ++i) {
        // A comma goes in where the digits left are a multiple of three: "1234567" gets one before
        // index 1 (six left) and index 4 (three left).
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += u',';
        out += digits[i];
    }
    return out;
}

QString yen(qint64 value) {
    return groupedDigits(value) + u'円';
}

QString totalText(const AmountSum& sum) {
    QString text = QStringLiteral("総計 ") + yen(sum.total);
    if (sum.unreadable > 0)
        text += QStringLiteral("（読めない値 %1件）").arg(groupedDigits(sum.unreadable));
    return text;
}

} // namespace Totals
