#include "GV000200.h"

GV000200::GV000200(QWidget* parent) : QDialog(parent) {}

std::optional<Command> GV000200::getCommand() const { return std::nullopt; }
