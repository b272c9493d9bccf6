#include "AmountEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>

namespace {
const QString kZero = QStringLiteral("0");

// Entering and leaving mean moving between the window's fields: a context menu opening over
// the field, or the user switching to another window and back, is neither.
bool movesBetweenFields(const QFocusEvent* event) {
    return event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason;
}
} // namespace

AmountEdit::AmountEdit(QWidget* parent) : QLineEdit(parent) {
    setText(kZero);
    // The input method would commit characters past the key filter (full-width digits, kana).
    setAttribute(Qt::WA_InputMethodEnabled, false);
}

void AmountEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (!typed.isEmpty()) {
        const QChar c = typed.front();
        const bool digit = c >= u'0' && c <= u'9';
        const bool backspace = c == u'\b';
        const bool withCtrl = event->modifiers() & Qt::ControlModifier;
        // Enter, Escape and Tab type no amount; they go on to the window as usual. Control
        // characters typed with Ctrl are discarded (so Ctrl+V does not paste here; the context
        // menu still does), and so is every printable character but a digit.
        if (!digit && !backspace && (withCtrl || c.isPrint())) {
            event->accept();
            return;
        }
        // A lone "0" stands for an amount not given yet: the first digit typed takes its place,
        // wherever the cursor stands, so typing 1200 never gives 01200 or 12000.
        if (digit && !withCtrl && text() == kZero && !hasSelectedText()) {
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
