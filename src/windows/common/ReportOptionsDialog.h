#pragma once

#include "report/ReportOptions.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;
struct ReportOptionsRequest;

// The report's options window (レポート出力): the title, which of the shown rows the report
// takes (all of them, those of a year, or those from one day to another) and whether the rows
// are grouped by year with each year's total.
class ReportOptionsDialog : public QDialog {
    Q_OBJECT
public:
    ReportOptionsDialog(const ReportOptionsRequest& request, QWidget* parent = nullptr);

    // The options as the window shows them.
    ReportOptions options() const;

private:
    void updateFields();

    QLineEdit* title_;
    QRadioButton* shown_;
    QRadioButton* year_;
    QRadioButton* dates_;
    QComboBox* years_;
    QDateEdit* from_;
    QDateEdit* to_;
    QCheckBox* byYear_;
    QPushButton* ok_;
};
