/*
 * Shows the purchase progress of one record and writes edits to the database file without a save
 * button. bind() picks the file and the record and reads the progress, and display() puts it into
 * the controls. From then on a chosen step goes through stepChosen() and the other edits through
 * storeControls(), both ending in store(). stored_ is the last progress read or written, or none;
 * edits are compared with it, and a refused write puts the controls back to it. showing_ is set
 * while display() fills the controls, so that their signals are not taken for edits.
 */
#include "windows/record/ProgressGroup.h"

#include "store/ProgressTable.h"
#include "windows/common/Browser.h"
#include "windows/common/UserDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kNone = QStringLiteral("（記録しない）");

QDateEdit* dateEdit(QWidget* parent, const QString& name) {
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
    edit->setCalendarPopup(true);
    // Starts disabled to match its unticked check box: toggled, which dateRow() connects to it,
    // fires only on a change.
    edit->setEnabled(false);
    return edit;
}

// A date check box and its date in one row.
QWidget* dateRow(QWidget* parent, QCheckBox* box, QDateEdit* edit) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    layout->addWidget(edit);
    layout->addStretch(1);
    QObject::connect(box, &QCheckBox::toggled, edit, &QWidget::setEnabled);
    return row;
}
} // namespace

// today_ is asked at each use and not kept as a date, so a window left open past midnight goes on
// with the new day.
ProgressGroup::ProgressGroup(QWidget* parent) : QWidget(parent), today_([] { return QDate::currentDate(); }) {
    setObjectName(QStringLiteral("progressGroup"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("進捗"), this);
    outer->addWidget(group);
    auto* groupLayout = new QVBoxLayout(group);

    note_ = new QLabel(group);
    note_->setObjectName(QStringLiteral("progressNote"));
    note_->setWordWrap(true);
    groupLayout->addWidget(note_);
    overdue_ = new QLabel(QStringLiteral("●支払期限を過ぎています。"), group);
    overdue_->setObjectName(QStringLiteral("overdueNote"));
    overdue_->setStyleSheet(QStringLiteral("color: #c00000;"));
    overdue_->hide();
    groupLayout->addWidget(overdue_);

    auto* stepRow = new QFormLayout;
    stepCombo_ = new QComboBox(group);
    stepCombo_->setObjectName(QStringLiteral("progressStep"));
    // Entry 0 stands for no progress, so step i is entry i + 1; display(), fromControls() and
    // stepChosen() all count on this shift.
    stepCombo_->addItem(kNone);
    for (int i = 0; i < kProgressStepCount; ++i)
        stepCombo_->addItem(progressStepName(ProgressStep(i)));
    stepCombo_->setToolTip(QStringLiteral("選ぶとすぐに保存されます。その段階の日付は今日になります"));
    auto* stepLabel = new QLabel(QStringLiteral("状態(&J)"), group);
    stepLabel->setBuddy(stepCombo_);
    stepRow->addRow(stepLabel, stepCombo_);
    groupLayout->addLayout(stepRow);

    details_ = new QWidget(group);
    auto* form = new QFormLayout(details_);
    form->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < kProgressStepCount; ++i) {
        dateBoxes_[size_t(i)] = new QCheckBox(progressStepName(ProgressStep(i)), details_);
        dateBoxes_[size_t(i)]->setObjectName(QStringLiteral("progressDateBox%1").arg(i));
        dateEdits_[size_t(i)] = dateEdit(details_, QStringLiteral("progressDate%1").arg(i));
        form->addRow(i == 0 ? QStringLiteral("日付") : QString(),
                     dateRow(details_, dateBoxes_[size_t(i)], dateEdits_[size_t(i)]));
    }
    dueBox_ = new QCheckBox(QStringLiteral("期限あり"), details_);
    dueBox_->setObjectName(QStringLiteral("dueBox"));
    dueEdit_ = dateEdit(details_, QStringLiteral("dueDate"));
    form->addRow(QStringLiteral("支払期限"), dateRow(details_, dueBox_, dueEdit_));
    carrierCombo_ = new QComboBox(details_);
    carrierCombo_->setObjectName(QStringLiteral("carrierCombo"));
    carrierCombo_->setEditable(true);
    // A carrier typed by hand is kept with the record but does not join the list.
    carrierCombo_->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("配送会社"), carrierCombo_);
    auto* trackingRow = new QWidget(details_);
    auto* trackingLayout = new QHBoxLayout(trackingRow);
    trackingLayout->setContentsMargins(0, 0, 0, 0);
    trackingEdit_ = new QLineEdit(trackingRow);
    trackingEdit_->setObjectName(QStringLiteral("trackingEdit"));
    trackButton_ = new QPushButton(QStringLiteral("追跡"), trackingRow);
    trackButton_->setObjectName(QStringLiteral("trackButton"));
    // In a dialog, Enter in one of the fields would otherwise press this button.
    trackButton_->setAutoDefault(false);
    trackButton_->setToolTip(
        QStringLiteral("配送会社の追跡ページをブラウザーで開きます（設定で会社ごとのアドレスを指定）"));
    trackingLayout->addWidget(trackingEdit_, 1);
    trackingLayout->addWidget(trackButton_);
    form->addRow(QStringLiteral("追跡番号"), trackingRow);
    noteEdit_ = new QPlainTextEdit(details_);
    noteEdit_->setObjectName(QStringLiteral("progressMemo"));
    noteEdit_->setTabChangesFocus(true);
    noteEdit_->setMaximumHeight(fontMetrics().height() * 4);
    // A plain text edit has no editingFinished signal; eventFilter() stores the memo when it loses
    // the focus.
    noteEdit_->installEventFilter(this);
    form->addRow(QStringLiteral("メモ"), noteEdit_);
    groupLayout->addWidget(details_);
    groupLayout->addStretch(1);

    // activated comes only from a choice by the user, not from the setCurrentIndex() in display().
    connect(stepCombo_, &QComboBox::activated, this, &ProgressGroup::stepChosen);
    for (size_t i = 0; i < dateBoxes_.size(); ++i) {
        // toggled and dateChanged also fire when display() sets the values, which is what showing_
        // is for.
        connect(dateBoxes_[i], &QCheckBox::toggled, this, &ProgressGroup::storeControls);
        connect(dateEdits_[i], &QDateEdit::dateChanged, this, &ProgressGroup::storeControls);
    }
    connect(dueBox_, &QCheckBox::toggled, this, &ProgressGroup::storeControls);
    connect(dueEdit_, &QDateEdit::dateChanged, this, &ProgressGroup::storeControls);
    connect(carrierCombo_, &QComboBox::activated, this, &ProgressGroup::storeControls);
    // editingFinished comes with Enter or the loss of focus, so a half-typed text is not written
    // at every key.
    connect(carrierCombo_->lineEdit(), &QLineEdit::editingFinished, this, &ProgressGroup::storeControls);
    connect(trackingEdit_, &QLineEdit::editingFinished, this, &ProgressGroup::storeControls);
    // These two follow every key, since the button only depends on what the fields hold and
    // nothing is stored.
    connect(carrierCombo_, &QComboBox::currentTextChanged, this, &ProgressGroup::updateTrackButton);
    connect(trackingEdit_, &QLineEdit::textChanged, this, &ProgressGroup::updateTrackButton);
    connect(trackButton_, &QPushButton::clicked, this, &ProgressGroup::openTracking);

    bind({}, {}, false);
}

void ProgressGroup::bind(const QString& dbPath, const QString& auctionID, bool readOnly) {
    dbPath_ = dbPath;
    auctionID_ = auctionID;
    readOnly_ = readOnly;
    // The links are copied here, so changed settings reach the button at the next bind().
    links_ = TrackingLinks::enabled() ? TrackingLinks::entries() : QList<TrackingLinks::Entry>{};
    trackButton_->setVisible(TrackingLinks::enabled());
    const QString typed = carrierCombo_->currentText();
    carrierCombo_->clear();
    for (const TrackingLinks::Entry& e : links_)
        carrierCombo_->addItem(e.first);
    carrierCombo_->setCurrentText(typed);

    std::optional<PurchaseProgress> progress;
    const bool bound = !dbPath_.isEmpty() && !auctionID_.isEmpty();
    if (bound) {
        if (const WorkResult read = ProgressTable(dbPath_, readOnly_).read(auctionID_, progress);
            !read.isDone())
            showMessage(this, read.message, QStringLiteral("進捗"), Msg::Buttons::Ok, Msg::Icon::Error);
    }
    stored_ = progress;
    if (!bound)
        note_->setText(QStringLiteral("オークションIDのある記録を保存すると、進捗を記録できます。"));
    else if (readOnly_)
        note_->setText(
            QStringLiteral("読み取り専用：このDBファイルには書き込めないため、進捗は変更できません。"));
    else
        note_->setText(QStringLiteral("変更はすぐにDBファイルに保存されます。"));
    // Depends on the binding and not on a progress being there: choosing a step is how a progress
    // begins.
    stepCombo_->setEnabled(bound && !readOnly_);
    display(stored_);
}

void ProgressGroup::display(const std::optional<PurchaseProgress>& progress) {
    showing_ = true;
    const PurchaseProgress p = progress.value_or(PurchaseProgress{});
    stepCombo_->setCurrentIndex(progress ? int(p.step) + 1 : 0);
    for (size_t i = 0; i < dateBoxes_.size(); ++i) {
        dateBoxes_[i]->setChecked(p.dates[i].isValid());
        // A date not given shows today behind its unticked box, so ticking the box stores today
        // unless another date is picked.
        dateEdits_[i]->setDate(p.dates[i].isValid() ? p.dates[i] : today_());
    }
    dueBox_->setChecked(p.dueDate.isValid());
    // Offers a week from today in the same way: on 1 March the edit shows 8 March.
    dueEdit_->setDate(p.dueDate.isValid() ? p.dueDate : today_().addDays(7));
    carrierCombo_->setCurrentText(p.carrier);
    trackingEdit_->setText(p.trackingNumber);
    noteEdit_->setPlainText(p.note);
    // Without a progress there is nothing to give dates to; read-only, nothing changes.
    details_->setEnabled(progress.has_value());
    overdue_->setVisible(progress && progress->isOverdue(today_()));
    for (QWidget* w : std::initializer_list<QWidget*>{dueBox_, carrierCombo_, trackingEdit_, noteEdit_})
        w->setEnabled(!readOnly_);
    // Has to follow the setChecked() calls above: their toggled signal enables the date edits even
    // when the file is read-only.
    for (size_t i = 0; i < dateBoxes_.size(); ++i) {
        dateBoxes_[i]->setEnabled(!readOnly_);
        dateEdits_[i]->setEnabled(!readOnly_ && p.dates[i].isValid());
    }
    dueEdit_->setEnabled(!readOnly_ && p.dueDate.isValid());
    trackingEdit_->setReadOnly(readOnly_);
    updateTrackButton();
    showing_ = false;
}

// Starts from the stored progress, so what no control covers keeps its value. Entry 0 leaves the
// step as it was, since removing a progress is up to stepChosen().
PurchaseProgress ProgressGroup::fromControls() const {
    PurchaseProgress p = stored_.value_or(PurchaseProgress{});
    if (stepCombo_->currentIndex() > 0)
        p.step = ProgressStep(stepCombo_->currentIndex() - 1);
    // An unticked box gives a null date whatever its edit shows, and display() reads a null date
    // as not given.
    for (size_t i = 0; i < dateBoxes_.size(); ++i)
        p.dates[i] = dateBoxes_[i]->isChecked() ? dateEdits_[i]->date() : QDate();
    p.dueDate = dueBox_->isChecked() ? dueEdit_->date() : QDate();
    p.carrier = carrierCombo_->currentText().trimmed();
    p.trackingNumber = trackingEdit_->text().trimmed();
    // The memo is kept as typed, while carrier and tracking number lose the blanks around them.
    p.note = noteEdit_->toPlainText();
    return p;
}

void ProgressGroup::stepChosen(int entry) {
    if (showing_ || auctionID_.isEmpty() || readOnly_)
        return;
    // Back to entry 0 removes the whole progress, dates and memo included; with none stored there
    // is nothing to write.
    if (entry <= 0) {
        if (stored_)
            store(std::nullopt);
        return;
    }
    // What else the controls hold goes with the step.
    PurchaseProgress p = stored_ ? fromControls() : PurchaseProgress{};
    // Entry 1 is step 0. The move comes after fromControls(), so an edit not yet stored is written
    // together with the step.
    p.moveTo(ProgressStep(entry - 1), today_());
    store(p);
}

void ProgressGroup::storeControls() {
    if (showing_ || !stored_ || readOnly_)
        return;
    const PurchaseProgress p = fromControls();
    // Several signals can follow one edit, and losing the focus or hiding the group calls this
    // without any; the comparison keeps those from writing again.
    if (p != *stored_)
        store(p);
}

// Passing none removes the record's progress.
void ProgressGroup::store(const std::optional<PurchaseProgress>& progress) {
    const WorkResult result = ProgressTable(dbPath_).store({{auctionID_, progress}});
    if (!result.isDone()) {
        showMessage(this, result.message, QStringLiteral("進捗"), Msg::Buttons::Ok, Msg::Icon::Error);
        // The controls go back to the last stored state, so they do not show a value the file
        // refused.
        display(stored_);
        return;
    }
    // Set only after the write succeeded, and before the signal, so a listener finds the group up
    // to date. display() then renews what hangs on the progress, such as the overdue note and
    // whether the details are enabled.
    stored_ = progress;
    display(stored_);
    emit progressStored();
}

void ProgressGroup::hideEvent(QHideEvent* event) {
    // What was typed and not yet stored (the field still has the focus) is stored now.
    storeControls();
    QWidget::hideEvent(event);
}

bool ProgressGroup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == noteEdit_ && event->type() == QEvent::FocusOut)
        storeControls();
    // The event is passed on, since the memo needs its own focus handling too.
    return QWidget::eventFilter(watched, event);
}

// Asks the same function with the same links as openTracking(), so the button is enabled exactly
// when a click has an address to open.
void ProgressGroup::updateTrackButton() {
    trackButton_->setEnabled(
        TrackingLinks::address(carrierCombo_->currentText(), trackingEdit_->text(), links_).has_value());
}

void ProgressGroup::openTracking() {
    if (const std::optional<QUrl> url =
            TrackingLinks::address(carrierCombo_->currentText(), trackingEdit_->text(), links_))
        Browser::open(this, *url);
}
