#pragma once

#include <QLineEdit>

// A text box for a yen amount: typing lets through only the digits and backspace (keys that
// type no character, such as Delete and the arrows, work as usual; pasting is not filtered).
// Entering it while it shows exactly "0" empties it; leaving it empty puts "0" back. A digit
// typed while it shows exactly "0" replaces the "0".
class AmountEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
