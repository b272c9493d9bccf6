#pragma once

#include "Command.h"

#include <QDialog>

#include <optional>

// The search form: five criteria, each switched on by its check box; "決定" composes the
// command the store runs. Created once with the main window, so it keeps its entries.
class GV000200 : public QDialog {
    Q_OBJECT
public:
    explicit GV000200(QWidget* parent = nullptr);
    // The command composed by the last "決定", or none after "キャンセル".
    std::optional<Command> getCommand() const;
};
