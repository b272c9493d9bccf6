#pragma once

#include <QString>

class QWidget;

// The temporary folder of a demo run (./run.sh --demo), which holds its settings and its demo
// register and is emptied of them when the demo ends. The demo's script names it in the
// environment (GAVELO_DEMO_FOLDER); outside a demo there is none. Files the user makes there
// are kept when the demo ends, but a temporary folder is no place for a register that matters,
// so a register about to be saved there is asked about first.
namespace DemoFolder {

inline constexpr char kEnvironmentName[] = "GAVELO_DEMO_FOLDER";

// The demo's folder (canonical), or empty outside a demo.
QString path();

// Whether the file or folder (which need not exist yet) lies in the demo's folder.
bool holds(const QString& path);

// Before a register is saved or restored at path: inside the demo's folder, says that the folder
// is temporary and asks whether to save there all the same ("いいえ" by default). True to go on;
// always true outside it.
bool confirmRegisterPlace(QWidget* parent, const QString& path);

} // namespace DemoFolder
