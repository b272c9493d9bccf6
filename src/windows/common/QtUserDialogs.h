/*
 * Implements the UserDialogs interface with the toolkit's modal dialogs, so that callers depend on
 * the interface alone.
 */
#pragma once

#include "windows/common/UserDialogs.h"

// The program's dialogs: QMessageBox and QFileDialog.
class QtUserDialogs : public UserDialogs {
public:
    Msg::Answer message(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> fileDialog(QWidget* parent, const FileDialogRequest& request) override;
};
