#pragma once

#include <QDateEdit>

// A date picker that takes the mouse and the keyboard as a Windows date picker does. A click in
// the text selects the whole section under it (year, month or day), so the digits typed next set
// that section. The drop-down button opens the calendar wherever it is clicked and never steps a
// value, however long it is held. A whole date typed over the whole text ("2015/02/01" after
// Ctrl+A) sets year, month and day: the typing starts at the year, and a "/" typed where a full
// part has already moved on to the next is taken as that move.
class DatePicker : public QDateEdit {
    Q_OBJECT
public:
    explicit DatePicker(const QDate& date, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The drop-down button's face: the whole height right of the text.
    QRect dropDownArea() const;
    QRect dropDownArrow() const;

    // The last digit typed completed its part and the box moved on to the next by itself.
    bool movedOn_ = false;
};
