/*
 * Turns the service's time text into display text and holds the zone the windows use. toDisplay()
 * tries ISO 8601, then the system locale's formats, then fixed year-first patterns, and the first
 * valid reading wins. It works only with the zone its caller passes; displayZone() and
 * setDisplayZone() share one stored zone that it does not consult.
 */
#include "windows/record/ServiceTime.h"

#include <QDateTime>
#include <QLocale>

namespace ServiceTime {

namespace {
std::optional<QTimeZone>& chosenZone() {
    static std::optional<QTimeZone> zone;
    return zone;
}
} // namespace

QTimeZone displayZone() {
    return chosenZone().value_or(QTimeZone::systemTimeZone());
}

void setDisplayZone(const QTimeZone& zone) {
    chosenZone() = zone;
}

std::optional<QString> toDisplay(const OptText& serviceTime, const QTimeZone& zone, QString* problem) {
    auto fail = [&](const QString& why) -> std::optional<QString> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    if (!serviceTime || serviceTime->trimmed().isEmpty())
        return fail(QStringLiteral("the time is missing"));

    const QString text = serviceTime->trimmed();
    // The service writes ISO 8601 with an offset; a time without offset or zone is one in zone.
    QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!time.isValid()) {
        const QLocale locale = QLocale::system();
        for (QLocale::FormatType format :
             {QLocale::ShortFormat, QLocale::LongFormat, QLocale::NarrowFormat}) {
            time = locale.toDateTime(text, format);
            if (time.isValid())
                break;
        }
    }
    if (!time.isValid()) {
        for (const char* pattern :
             {"yyyy/MM/dd HH:mm:ss", "yyyy/MM/dd HH:mm", "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm"}) {
            time = QDateTime::fromString(text, QLatin1String(pattern));
            if (time.isValid())
                break;
        }
    }
    if (!time.isValid())
        return fail(QStringLiteral("not a date and time: ") + text);
    // A reading without an offset keeps its clock digits and is only relabelled as a time in zone.
    // One with an offset skips this and is converted below: 00:30 at +09:00 becomes 15:30 of the
    // day before in UTC.
    if (time.timeSpec() == Qt::LocalTime)
        time = QDateTime(time.date(), time.time(), zone);
    return time.toTimeZone(zone).toString(DISPLAY_FORMAT);
}

} // namespace ServiceTime
