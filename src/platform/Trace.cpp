/*
 * Writes each trace line as a warning, without the quotes QDebug adds.
 */
#include "platform/Trace.h"

Q_LOGGING_CATEGORY(lcTrace, "gavelo.trace")

void traceLine(const QString& line) {
    qCWarning(lcTrace).noquote() << line;
}
