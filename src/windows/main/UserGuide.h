#pragma once

class QDialog;
class QWidget;

// The short user guide (docs/guide.md, built into the program) in a window of its own beside
// the main window, so that it can stay open while the user works.
namespace UserGuide {
// Shows the guide's window, made on first use and raised after.
QDialog* open(QWidget* parent);
} // namespace UserGuide
