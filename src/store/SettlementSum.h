#pragma once

#include <QString>
#include <QStringView>

#include <optional>

// The amounts of the settlement are whole yen kept as text. They are read with the same
// culture-independent rules everywhere, so a stored "1,000" or "(500)" still counts.
namespace SettlementSum {

// The text as a 32-bit signed integer, or none when it is not one. Accepted: blanks before
// and after, a leading or trailing "+" or "-" (no blank between a leading sign and the digits),
// parentheses for a negative value, "," between integer digits, a "." followed by zeros only,
// an exponent ("1e3" is 1000, "15e-1" is not whole), and the currency sign "¤" once before or
// after the number.
std::optional<qint32> readAmount(QStringView text);

// The sum of the three amounts in plain decimal digits (a leading "-" when negative); an empty
// text counts as 0. None when any of them cannot be read. The sum is taken in 64 bits, so three
// large 32-bit amounts give their true total.
std::optional<QString> total(const QString& price, const QString& fee, const QString& shipping);

} // namespace SettlementSum
