#pragma once

#include <QSettings>

// The one place every setting of the program is kept: the settings file on Linux, the user's
// registry key on Windows (organisation and application "Gavelo").
QSettings settingsStore();
