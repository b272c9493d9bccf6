#pragma once

#include "store/Gavelord.h"

#include <QString>
#include <QTimeZone>

#include <optional>

// The service's start and end times shown and stored as "yyyy/MM/dd HH:mm" in the user's time
// zone.
namespace ServiceTime {

inline const QString DISPLAY_FORMAT = QStringLiteral("yyyy/MM/dd HH:mm");

// The time re-formatted in zone, or none when it is missing or cannot be read as a date and
// time; then problem (if given) says why. A time with a zone offset ("+09:00") is converted to
// zone; a time without one is taken as a time in zone; other texts are read by the computer's
// locale.
std::optional<QString> toDisplay(const OptText& serviceTime, const QTimeZone& zone,
                                 QString* problem = nullptr);

// The zone the windows show times in: the computer's own unless set otherwise (tests fix one,
// since no test may depend on the zone of the machine it runs on).
QTimeZone displayZone();
void setDisplayZone(const QTimeZone& zone);

} // namespace ServiceTime
