#pragma once

#include "platform/ProcessEnd.h"

#include <QApplication>
#include <QtTest>

// The main() of a window test program that ends as the program does (endProgram): under wine a
// test program that wrote a PDF report through the main window now and then never finishes
// ending after its last test, though its result is complete by then.
#define GAVELO_ENDING_TEST_MAIN(TestObject)                                                                  \
    int main(int argc, char* argv[]) {                                                                       \
        QTest::Internal::callInitMain<TestObject>();                                                         \
        QTEST_MAIN_SETUP()                                                                                   \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return endProgram(QTest::qExec(&tc, argc, argv));                                                    \
    }
