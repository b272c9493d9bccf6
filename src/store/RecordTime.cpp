/*
 * Parses stored time texts by hand into clock fields and turns those into seconds that can be
 * compared. read() walks the text once with a position that digits() moves on, and gives up at the
 * first part that does not fit, so a text is taken whole or not at all. A text with an offset goes
 * through key() to a moment in UTC and from there to local fields; one without keeps its fields as
 * written. isProgramForm() checks the shape first and leaves the values to read().
 */
#include "store/RecordTime.h"

#include <QDateTime>

namespace RecordTime {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Reads between `least` and `most` digits at `at`; none when fewer are there.
std::optional<int> digits(QByteArrayView t, qsizetype& at, int least, int most) {
    // The position stays moved even when too few digits are found, so a caller has to give up
    // then. With at most 9 digits, as the callers ask, the value fits an int.
    int value = 0;
    int n = 0;
    while (n < most && at < t.size() && isDigit(t[at])) {
        value = value * 10 + (t[at] - '0');
        ++at;
        ++n;
    }
    if (n < least)
        return std::nullopt;
    return value;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month indexes the array, so it must be checked to be 1 to 12 before the call.
    return month == 2 && leap ? 29 : days[month - 1];
}

// Days from 1970-01-01 to that day of the proleptic Gregorian calendar.
qint64 daysFromCivil(qint64 y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of a year. For 1970-01-01
    // the year becomes 1969: era 4, year 369 of the era, day 306 of that year, day 135080 of the
    // era; 4 * 146097 + 135080 is 719468, so the result is 0.
    y -= m <= 2;
    const qint64 era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + qint64(doe) - 719468;
}

} // namespace

qint64 Wall::key() const {
    return daysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + hour * 3600 + minute * 60 + second;
}

QString Wall::programForm() const {
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'))
        .arg(day, 2, 10, QLatin1Char('0'))
        .arg(hour, 2, 10, QLatin1Char('0'))
        .arg(minute, 2, 10, QLatin1Char('0'));
}

std::optional<Wall> read(QByteArrayView t) {
    while (!t.isEmpty() && t.front() == ' ')
        t = t.sliced(1);
    while (!t.isEmpty() && t.back() == ' ')
        t.chop(1);
    qsizetype at = 0;
    Wall w;
    const std::optional<int> year = digits(t, at, 4, 4);
    if (!year || at >= t.size() || (t[at] != '/' && t[at] != '-'))
        return std::nullopt;
    // The second separator must equal the first: "2024/9-17" is no time.
    const char dateSeparator = t[at++];
    const std::optional<int> month = digits(t, at, 1, 2);
    if (!month || at >= t.size() || t[at++] != dateSeparator)
        return std::nullopt;
    const std::optional<int> day = digits(t, at, 1, 2);
    if (!day)
        return std::nullopt;
    w.year = *year;
    w.month = *month;
    w.day = *day;
    // The order matters: daysInMonth is reached only with a month from 1 to 12.
    if (w.month < 1 || w.month > 12 || w.day < 1 || w.day > daysInMonth(w.year, w.month))
        return std::nullopt;
    if (at == t.size())
        return w; // a day alone: its start
    if (t[at] != ' ' && t[at] != 'T')
        return std::nullopt;
    ++at;
    const std::optional<int> hour = digits(t, at, 1, 2);
    if (!hour || at >= t.size() || t[at++] != ':')
        return std::nullopt;
    const std::optional<int> minute = digits(t, at, 2, 2);
    if (!minute)
        return std::nullopt;
    w.hour = *hour;
    w.minute = *minute;
    if (at < t.size() && t[at] == ':') {
        ++at;
        const std::optional<int> second = digits(t, at, 2, 2);
        if (!second)
            return std::nullopt;
        w.second = *second;
        // Fractions of a second do not change a time the program shows to the minute.
        if (at < t.size() && (t[at] == '.' || t[at] == ',')) {
            ++at;
            // The digits are read only to get past them to a possible offset; a point without
            // digits makes the text invalid.
            if (!digits(t, at, 1, 9))
                return std::nullopt;
        }
    }
    if (w.hour > 23 || w.minute > 59 || w.second > 59)
        return std::nullopt;
    if (at == t.size())
        return w;

    // An offset from UTC: the same moment on the user's clock.
    int offset = 0;
    if (t[at] == 'Z' && at + 1 == t.size()) {
        offset = 0;
    } else if (t[at] == '+' || t[at] == '-') {
        const int sign = t[at++] == '-' ? -1 : 1;
        // The hours and minutes of an offset need two digits each, the colon between them may be
        // left out: "+0900" reads like "+09:00", "+09" alone is refused.
        const std::optional<int> hours = digits(t, at, 2, 2);
        if (!hours)
            return std::nullopt;
        if (at < t.size() && t[at] == ':')
            ++at;
        const std::optional<int> minutes = digits(t, at, 2, 2);
        if (!minutes || at != t.size() || *hours > 23 || *minutes > 59)
            return std::nullopt;
        offset = sign * (*hours * 3600 + *minutes * 60);
    } else {
        return std::nullopt;
    }
    // key() counts the fields as if they were UTC, so taking the offset away gives the real
    // moment: 21:00 at +09:00 is 21:00 - 32400 s = 12:00 UTC, which is then shown in the local
    // zone. The day may change with it.
    const QDateTime local = QDateTime::fromSecsSinceEpoch(w.key() - offset, Qt::UTC).toLocalTime();
    const QDate d = local.date();
    const QTime time = local.time();
    return Wall{d.year(), d.month(), d.day(), time.hour(), time.minute(), time.second()};
}

bool isProgramForm(QByteArrayView v) {
    static constexpr char kShape[] = "dddd/dd/dd dd:dd";
    if (v.size() != qsizetype(sizeof(kShape) - 1))
        return false;
    for (qsizetype i = 0; i < v.size(); ++i)
        if (kShape[i] == 'd' ? !isDigit(v[i]) : v[i] != kShape[i])
            return false;
    // The shape alone would let "2024/13/01 00:00" through; read() refuses its month.
    return read(v).has_value();
}

} // namespace RecordTime
