#pragma once

#include <QLoggingCategory>
#include <QString>

// The diagnostic trace: one line per failure, never shown to the user and never holding a
// secret (the service's application ID, a request address).
Q_DECLARE_LOGGING_CATEGORY(lcTrace)

void traceLine(const QString& line);
