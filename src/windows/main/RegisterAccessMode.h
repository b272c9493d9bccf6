#pragma once

#include "store/RegisterAccess.h"

#include <QList>
#include <QString>

class QAction;
class QLabel;
class QStatusBar;

// The main window's commands that write to the register, and the status bar's word on why
// they are off: on for a register the program may write, off with the reason for one it may
// only search and export (a read-only file, a folder it cannot write).
class RegisterAccessMode {
public:
    // writeCommands are on or off with the access; rowCommands also need a selected row.
    RegisterAccessMode(QStatusBar* bar, QList<QAction*> writeCommands, QList<QAction*> rowCommands);

    // Sets the commands for what the program may do with the register now open.
    void setAccess(RegisterAccess::Kind kind);
    bool readOnly() const { return kind_ != RegisterAccess::Kind::Writable; }
    // The row commands for a selection (or none).
    void updateRowCommands(bool selected);

private:
    void apply();

    QLabel* label_;
    QList<QAction*> writeCommands_;
    QList<QAction*> rowCommands_;
    RegisterAccess::Kind kind_ = RegisterAccess::Kind::Writable;
    bool selected_ = true; // until the window first tells, the row commands are on, as before
};
