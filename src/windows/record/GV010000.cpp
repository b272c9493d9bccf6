#include "GV010000.h"

GV010000::GV010000(QWidget* parent) : QDialog(parent) {}

GV010000::GV010000(const QString&, const QString&, QWidget* parent) : QDialog(parent) {}

GV010000::~GV010000() = default;
