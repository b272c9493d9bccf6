#pragma once

#include <QIcon>

// Pictures of the record window's menu items, drawn here so the program needs no image files.
namespace RecordIcons {

// 16 x 16: a green arrow pointing down into a grey tray, "DB" in the lower right corner.
QIcon saveToDatabase();

} // namespace RecordIcons
