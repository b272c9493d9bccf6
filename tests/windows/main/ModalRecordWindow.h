#pragma once

#include "windows/record/GV010000.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <functional>

// Runs `open`, which shows a record window modally, and answers that window as a user would:
// `fill` gets it once it is up, then "DBに保存(&S)" is pressed, and once the save is over the
// window is closed. False when no record window came up.
inline bool saveInRecordWindow(const std::function<void()>& open,
                               const std::function<void(GV010000&)>& fill) {
    bool saved = false;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* window = qobject_cast<GV010000*>(QApplication::activeModalWidget());
        if (!window || window->isBusy())
            return;
        if (saved) {
            window->reject();
            return;
        }
        fill(*window);
        window->findChild<QAction*>(QStringLiteral("saveAction"))->trigger();
        saved = true;
    });
    probe.start();
    open();
    return saved;
}
