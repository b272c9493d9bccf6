#pragma once

#include <QLineEdit>
#include <QValidator>

// Digits only, as typed, pasted or committed by the input method: full-width digits become
// ASCII ones and digit group separators (",", "，", blanks) are dropped; any other character
// leaves the text as it was.
class DigitsValidator : public QValidator {
    Q_OBJECT
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
    // The text with full-width digits as ASCII and the separators dropped.
    static QString normalized(const QString& text);
};

// A text box for a yen amount: digits only (DigitsValidator), with the usual editing keys
// (select all, copy, cut, paste, undo). Entering it while it shows exactly "0" empties it;
// leaving it empty puts "0" back. A digit typed while it shows exactly "0" replaces the "0".
class AmountEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit AmountEdit(QWidget* parent = nullptr);

    // Gives any text box the digits-only rule of the amounts.
    static void takeDigitsOnly(QLineEdit* edit);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};
