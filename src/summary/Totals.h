#pragma once

#include "store/AmountColumn.h"

#include <QString>

// Amounts as the windows write them.
namespace Totals {
// Digits in groups of three: "1,234,567", "-1,000".
QString groupedDigits(qint64 value);
// "1,234,567円".
QString yen(qint64 value);
// The status bar's sum of a result's totals: "総計 1,234,567円", and when some values did not
// read as amounts "総計 1,234,567円（読めない値 3件）".
QString totalText(const AmountSum& sum);
} // namespace Totals
