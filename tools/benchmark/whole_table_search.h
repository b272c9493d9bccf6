#pragma once

#include "windows/main/GV000000.h"
#include "windows/search/GV000200.h"

#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

// The whole table searched through the window's form as a user does (its 決定 pressed), and
// waited for until the rows are listed.
inline void searchWholeTable(GV000000& window) {
    // The listing that opening the register started ends first.
    while (window.isSearching())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QEventLoop waiting;
    QObject::connect(&window, &GV000000::searchFinished, &waiting, &QEventLoop::quit);
    QTimer::singleShot(0, &window, [&] {
        window.searchForm()->findChild<QPushButton*>(QStringLiteral("decideButton"))->click();
    });
    window.findChild<QAction*>(QStringLiteral("searchAction"))->trigger();
    waiting.exec();
}
