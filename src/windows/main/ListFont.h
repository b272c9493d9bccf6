#pragma once

#include <QFont>

// The result list's font: "MS UI Gothic" 9 pt where it is installed, else the first Japanese
// UI font the system has.
QFont resultListFont();
