#pragma once

#include <QtGlobal>

#include <cstdlib>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

// Ends this process at once, as a power cut or a kill from outside would: no destructors, no
// exit handlers, no library clean-up. On Windows an exit from within the process still runs the
// libraries' detach code, which can wait for a lock that another thread held when it was
// stopped; terminating the process skips all of it.
[[noreturn]] inline void killSelf() {
#ifdef Q_OS_WIN
    TerminateProcess(GetCurrentProcess(), 9);
#else
    kill(getpid(), SIGKILL);
#endif
    std::abort();
}
