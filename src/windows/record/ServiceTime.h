#pragma once

#include "Gavelord.h"

#include <QString>

#include <optional>

// The service's start and end times shown and stored as "yyyy/MM/dd HH:mm" in local time.
namespace ServiceTime {

inline const QString DISPLAY_FORMAT = QStringLiteral("yyyy/MM/dd HH:mm");

// The time re-formatted, or none when it is missing or cannot be read as a date and time; then
// problem (if given) says why. A time with a zone offset ("+09:00") is converted to local time;
// other texts are read by the computer's locale.
std::optional<QString> toDisplay(const OptText& serviceTime, QString* problem = nullptr);

} // namespace ServiceTime
