#include "GV000100.h"

GV000100::GV000100(QWidget* parent) : QDialog(parent) {}
