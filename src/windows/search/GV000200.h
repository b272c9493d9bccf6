// GV000200: the search form. The number stays: code, tests and issues know the window by it.
#pragma once

#include "store/Command.h"
#include "store/ProgressChoice.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QComboBox;
class DatePicker;
class QLabel;
class QLineEdit;
class QPushButton;

// The search form: five criteria and the purchase progress, each switched on by its check box;
// "決定" checks the input of the criteria that are on and composes the command the store runs
// (the progress is chosen among its rows by the list). Created once with the main window and
// only hidden between showings, so it keeps its entries.
class GV000200 : public QDialog {
    Q_OBJECT
public:
    explicit GV000200(QWidget* parent = nullptr);

    // The command composed by the last successful "決定"; none after construction, after
    // "キャンセル" and after a failed check.
    std::optional<Command> getCommand() const;
    // The rows' purchase progress chosen with that command (the list narrows its rows by it);
    // none when the 状態 criterion was off.
    std::optional<ProgressChoice> getProgressChoice() const { return progressChoice_; }

    // The prefectures offered by the location box, in their list order.
    static const QStringList& locations();

public slots:
    // "キャンセル" and Esc: no command.
    void reject() override;

protected:
    // Closing by the window system keeps the command as it was.
    void closeEvent(QCloseEvent* event) override;

private:
    void decide();
    void setAllChecked(bool checked);
    void layOut();
    void showContextMenu(const QPoint& pos);

    std::optional<Command> command_;
    std::optional<ProgressChoice> progressChoice_;

    QCheckBox* auctionIdBox_ = nullptr;
    QLineEdit* auctionIdEdit_ = nullptr;
    QCheckBox* titleBox_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QCheckBox* sellerBox_ = nullptr;
    QLineEdit* sellerEdit_ = nullptr;
    QCheckBox* endDateBox_ = nullptr;
    DatePicker* fromDate_ = nullptr;
    DatePicker* toDate_ = nullptr;
    QCheckBox* locationBox_ = nullptr;
    QComboBox* locationCombo_ = nullptr;
    QCheckBox* progressBox_ = nullptr;
    QComboBox* progressCombo_ = nullptr;
    QPushButton* decideButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QLabel* titleNote_ = nullptr;
    QLabel* rangeMark_ = nullptr;
};
