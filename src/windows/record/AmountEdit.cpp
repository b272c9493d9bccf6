#include "AmountEdit.h"

#include <QKeyEvent>

AmountEdit::AmountEdit(QWidget* parent) : QLineEdit(parent) {
    setText(QStringLiteral("0"));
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
    }
    QLineEdit::keyPressEvent(event);
}

void AmountEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    if (text() == QLatin1String("0"))
        setText(QString());
}

void AmountEdit::focusOutEvent(QFocusEvent* event) {
    if (text().isEmpty())
        setText(QStringLiteral("0"));
    QLineEdit::focusOutEvent(event);
}
