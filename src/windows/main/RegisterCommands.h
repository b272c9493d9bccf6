#pragma once

#include <QString>

#include <functional>
#include <optional>

class QMenu;
class QWidget;

// The main window's commands that choose which register is open: a new empty one, and the
// registers opened or saved last.
namespace RegisterCommands {

// Asks for a new file's name and makes an empty register there; open is given the new file.
// An existing file is never replaced.
void createNew(QWidget* parent, const std::optional<QString>& dbFilePath,
               const std::function<void(const QString&)>& open);

// Fills the menu with the recent registers, newest first ("&1 path" ...), and "一覧を消去".
// Choosing one that has gone takes it off the list and says so; any other is given to open.
void fillRecentMenu(QMenu* menu, QWidget* parent, const std::function<void(const QString&)>& open);

} // namespace RegisterCommands
