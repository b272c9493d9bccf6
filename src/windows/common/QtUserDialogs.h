#pragma once

#include "windows/common/UserDialogs.h"

// The program's dialogs: QMessageBox, QFileDialog and the report's options window.
class QtUserDialogs : public UserDialogs {
public:
    Msg::Answer message(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    std::optional<ReportOptions> reportOptions(QWidget* parent, const ReportOptionsRequest& request) override;
};
