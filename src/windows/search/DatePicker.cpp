#include "windows/search/DatePicker.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>

DatePicker::DatePicker(const QDate& date, QWidget* parent) : QDateEdit(date, parent) {
    lineEdit()->installEventFilter(this);
}

QRect DatePicker::dropDownArrow() const {
    // With a calendar the picker draws and hit-tests its button as a combo box's arrow.
    QStyleOptionComboBox option;
    option.initFrom(this);
    option.editable = true;
    option.subControls = QStyle::SC_ComboBoxArrow;
    return style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
}

QRect DatePicker::dropDownArea() const {
    const QRect arrow = dropDownArrow();
    return QRect(QPoint(arrow.left(), 0), QPoint(width() - 1, height() - 1));
}

void DatePicker::mousePressEvent(QMouseEvent* event) {
    // The spin buttons of the underlying box lie partly under the arrow: a press there would
    // step the section and repeat while held. Every press on the button's face goes to its arrow.
    if (calendarPopup() && event->button() == Qt::LeftButton &&
        dropDownArea().contains(event->position().toPoint())) {
        const QPointF centre = dropDownArrow().center();
        QMouseEvent onArrow(event->type(), centre, mapToGlobal(centre), event->button(), event->buttons(),
                            event->modifiers(), event->pointingDevice());
        QDateEdit::mousePressEvent(&onArrow);
        event->setAccepted(onArrow.isAccepted());
        return;
    }
    QDateEdit::mousePressEvent(event);
}

void DatePicker::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    const bool digit = typed.size() == 1 && typed.at(0).isDigit();
    const bool separator = typed == QStringLiteral("/");
    if (separator && movedOn_) {
        movedOn_ = false;
        event->accept();
        return;
    }
    movedOn_ = false;
    if (digit) {
        // Typing over more than one part (all of it selected) starts a new date at its year.
        const QLineEdit* text = lineEdit();
        if (text->hasSelectedText() && text->selectedText() != sectionText(currentSection()))
            setSelectedSection(sectionAt(0));
        const Section before = currentSection();
        QDateEdit::keyPressEvent(event);
        movedOn_ = currentSection() != before;
        return;
    }
    QDateEdit::keyPressEvent(event);
}

bool DatePicker::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The click has put the cursor into a section by now; the selection follows it, once the
        // line edit has ended its own handling of the release.
        QTimer::singleShot(0, this, [this] {
            if (currentSection() != QDateTimeEdit::NoSection)
                setSelectedSection(currentSection());
        });
    }
    return QDateEdit::eventFilter(watched, event);
}
