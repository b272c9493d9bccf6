#include "store/SettlementSum.h"

#include <algorithm>
#include <limits>

namespace {

bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || (u >= u'\t' && u <= u'\r');
}

bool isDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

constexpr char16_t kCurrency = u'\u00a4';

} // namespace

namespace SettlementSum {

std::optional<qint32> readAmount(QStringView text) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    auto at = [&](qsizetype k) { return k < n ? text[k] : QChar(u'\0'); };

    bool negative = false;
    bool signSeen = false;
    bool parens = false;
    bool currencySeen = false;

    // Leading part: blanks, one sign or an opening parenthesis, the currency sign. A blank may
    // not follow the sign unless the currency sign came first.
    for (;; ++i) {
        const QChar c = at(i);
        if (isBlank(c) && !(signSeen && !currencySeen))
            continue;
        if (!signSeen && (c == u'+' || c == u'-')) {
            signSeen = true;
            negative = c == u'-';
        } else if (!signSeen && c == u'(') {
            signSeen = parens = negative = true;
        } else if (!currencySeen && c == kCurrency) {
            currencySeen = true;
        } else {
            break;
        }
    }

    // Digits with "," groups among the integer digits and one "."; all digits are kept as
    // text, the point's place counted separately, so the exponent can move it freely.
    QString digits;
    qsizetype pointAt = -1;
    for (;; ++i) {
        const QChar c = at(i);
        if (isDigit(c)) {
            digits.append(c);
        } else if (pointAt < 0 && c == u'.') {
            pointAt = digits.size();
        } else if (pointAt < 0 && !digits.isEmpty() && c == u',') {
            continue;
        } else {
            break;
        }
    }
    if (digits.isEmpty())
        return std::nullopt;
    qint64 point = pointAt < 0 ? digits.size() : pointAt;

    // Exponent: "e" or "E", an optional sign, digits. Without digits the "e" is not part of
    // the number (and then nothing may follow it).
    if (at(i) == u'e' || at(i) == u'E') {
        qsizetype k = i + 1;
        bool negExp = false;
        if (at(k) == u'+' || at(k) == u'-') {
            negExp = at(k) == u'-';
            ++k;
        }
        if (isDigit(at(k))) {
            qint64 exp = 0;
            for (; isDigit(at(k)); ++k)
                exp = std::min<qint64>(exp * 10 + (at(k).unicode() - u'0'), 100000);
            point += negExp ? -exp : exp;
            i = k;
        }
    }

    // Trailing part: blanks, a sign if none came before, the closing parenthesis, the currency
    // sign if it did not come before; then the text must end.
    for (; i < n; ++i) {
        const QChar c = at(i);
        if (isBlank(c))
            continue;
        if (!signSeen && (c == u'+' || c == u'-')) {
            signSeen = true;
            negative = c == u'-';
        } else if (parens && c == u')') {
            parens = false;
        } else if (!currencySeen && c == kCurrency) {
            currencySeen = true;
        } else {
            return std::nullopt;
        }
    }
    if (parens)
        return std::nullopt;

    // Digits behind the point must be zeros for a whole number.
    for (qsizetype k = std::max<qint64>(point, 0); k < digits.size(); ++k)
        if (digits[k] != u'0')
            return std::nullopt;
    // The whole part, leading zeros dropped; zeros appended where the point lies past the digits.
    QString whole = digits.left(std::clamp<qint64>(point, 0, digits.size()));
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.isEmpty())
        return 0;
    if (point > digits.size()) {
        if (point - digits.size() > 10)
            return std::nullopt;
        whole.append(QString(point - digits.size(), u'0'));
    }
    if (whole.size() > 10)
        return std::nullopt;
    const qint64 magnitude = whole.toLongLong();
    const qint64 value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<qint32>::min() || value > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return qint32(value);
}

std::optional<QString> total(const QString& price, const QString& fee, const QString& shipping) {
    qint64 sum = 0;
    for (const QString* text : {&price, &fee, &shipping}) {
        if (text->isEmpty())
            continue;
        const std::optional<qint32> amount = readAmount(*text);
        if (!amount)
            return std::nullopt;
        sum += *amount;
    }
    return QString::number(sum);
}

} // namespace SettlementSum
