#pragma once

#include <QObject>

// The named child of a window, or the test ends: a missing control is a broken window layout,
// not a value to compare.
template <typename T> T* child(const QObject& parent, const char* name) {
    T* found = parent.findChild<T*>(QLatin1String(name));
    if (!found)
        qFatal("no child %s", name);
    return found;
}
