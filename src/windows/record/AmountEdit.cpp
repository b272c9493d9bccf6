#include "windows/record/AmountEdit.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>

namespace {
const QString kZero = QStringLiteral("0");

// Entering and leaving mean moving between the window's fields: a context menu opening over
// the field, or the user switching to another window and back, is neither.
bool movesBetweenFields(const QFocusEvent* event) {
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}

QChar asciiDigit(QChar c) {
    if (c >= QChar(0xFF10) && c <= QChar(0xFF19))
        return QChar(u'0' + (c.unicode() - 0xFF10));
    return c;
}

bool isSeparator(QChar c) {
    return c == u',' || c == QChar(0xFF0C) || c == u' ' || c == QChar(0x3000);
}
} // namespace

QString DigitsValidator::normalized(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text)
        if (!isSeparator(c))
            out += asciiDigit(c);
    return out;
}

QValidator::State DigitsValidator::validate(QString& input, int& pos) const {
    const QString before = normalized(input.left(pos));
    const QString all = normalized(input);
    for (const QChar c : all)
        if (c < u'0' || c > u'9')
            return Invalid;
    input = all;
    pos = int(before.size());
    return Acceptable;
}

AmountEdit::AmountEdit(QWidget* parent) : QLineEdit(parent) {
    setText(kZero);
    takeDigitsOnly(this);
}

void AmountEdit::takeDigitsOnly(QLineEdit* edit) {
    edit->setValidator(new DigitsValidator(edit));
    // Full-width digits typed with the input method on are taken too, as ASCII ones.
    edit->setAttribute(Qt::WA_InputMethodEnabled, true);
}

void AmountEdit::keyPressEvent(QKeyEvent* event) {
    // Pasted text is put in as the digits it stands for, so that undo takes it back in one step.
    if (event->matches(QKeySequence::Paste) && !isReadOnly()) {
        const QString digits = DigitsValidator::normalized(QGuiApplication::clipboard()->text());
        QString checked = digits;
        int pos = 0;
        if (validator()->validate(checked, pos) == QValidator::Acceptable)
            insert(digits);
        event->accept();
        return;
    }
    const QString typed = event->text();
    // A lone "0" stands for an amount not given yet: the first digit typed takes its place,
    // wherever the cursor stands, so typing 1200 never gives 01200 or 12000.
    if (!typed.isEmpty() && !(event->modifiers() & Qt::ControlModifier)) {
        const QChar c = asciiDigit(typed.front());
        if (c >= u'0' && c <= u'9' && text() == kZero && !hasSelectedText()) {
            setText(QString(c));
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void AmountEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (movesBetweenFields(event) && text() == kZero)
        setText(QString());
}

void AmountEdit::focusOutEvent(QFocusEvent* event) {
    if (movesBetweenFields(event) && text().isEmpty())
        setText(kZero);
    QLineEdit::focusOutEvent(event);
}
