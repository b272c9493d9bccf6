#pragma once

#include <QApplication>
#include <QtTest>

#include <cstdio>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

inline void gaveloEndTestProgram(int result) {
#ifdef Q_OS_WIN
    std::fflush(nullptr);
    TerminateProcess(GetCurrentProcess(), UINT(result));
#else
    Q_UNUSED(result);
#endif
}

// The main() of a window test program that ends the process with the test's result as soon as
// the tests have run and their report is written. Under wine a program that wrote a PDF report
// through the main window now and then never finishes ending after its last test (its main
// thread waits in the system's end of the process; what for is not found yet); the result is
// complete by then, so on Windows the process is ended at once instead.
#define GAVELO_ENDING_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char* argv[]) {                                                                       \
        QTest::Internal::callInitMain<TestObject>();                                                         \
        QTEST_MAIN_SETUP()                                                                                   \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        const int result = QTest::qExec(&tc, argc, argv);                                                    \
        gaveloEndTestProgram(result);                                                                        \
        return result;                                                                                       \
    }
