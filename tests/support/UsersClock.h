#pragma once

#include <QDateTime>
#include <QString>

// Times with an offset are read as the time on the user's clock, whatever zone the tests run in
// (a fixed one on Linux, the machine's under wine): these give the expected values from the zone
// the test runs in.

// An ISO 8601 time with its offset, as the user's clock shows that moment.
inline QDateTime onUsersClock(const QString& iso) {
    return QDateTime::fromString(iso, Qt::ISODateWithMs).toLocalTime();
}

// The same, in the form the program stores a time ("yyyy/MM/dd HH:mm").
inline QString programFormOnUsersClock(const QString& iso) {
    return onUsersClock(iso).toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

// A wall time of the user's clock written in ISO 8601 with the user's offset at that time.
inline QString isoWithUsersOffset(const QDate& date, const QTime& time) {
    const QDateTime local(date, time);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}
