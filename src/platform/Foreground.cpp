/*
 * Lifts the Windows foreground restriction for all processes at once.
 */
#include "platform/Foreground.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

void Foreground::allowOtherProcesses() {
#ifdef Q_OS_WIN
    AllowSetForegroundWindow(ASFW_ANY);
#endif
}
