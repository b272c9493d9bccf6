#pragma once

class QWidget;

// The two commands of the help menu: register and remove the ".gvb" file type, each telling
// the user how it went.
void registerFileTypeCommand(QWidget* parent);
void removeFileTypeCommand(QWidget* parent);
