#include "platform/RunningMark.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>

RunningMark::RunningMark() {
    // Not owned: the mutex is only a name that exists while a program has it open.
    handle_ = CreateMutexW(nullptr, FALSE, L"Local\\jp.gavelo.Gavelo.running");
}

RunningMark::~RunningMark() {
    if (handle_)
        CloseHandle(static_cast<HANDLE>(handle_));
}

#else

RunningMark::RunningMark() = default;
RunningMark::~RunningMark() = default;

#endif
