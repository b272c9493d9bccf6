#include "FileTypeCommands.h"

void registerFileTypeCommand(QWidget*) {}
void removeFileTypeCommand(QWidget*) {}
