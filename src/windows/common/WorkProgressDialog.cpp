/*
 * Builds a non-modal progress window and turns the wish to close it into a single cancel signal.
 * reject() does not call the base class, so a request to close leaves the window open until its
 * owner removes it.
 */
#include "windows/common/WorkProgressDialog.h"

#include "windows/common/DesignScale.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

WorkProgressDialog::WorkProgressDialog(QWidget* parent, const QString& caption) : QDialog(parent) {
    setObjectName(QStringLiteral("WorkProgressDialog"));
    setWindowTitle(caption);
    setWindowModality(Qt::NonModal);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const DesignScale s(font());
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("progressText"));
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("workProgressBar"));
    // With both ends at 0 Qt draws a busy bar, until setMaximum() gives a real range.
    bar_->setRange(0, 0);
    bar_->setTextVisible(true);
    cancel_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel_->setObjectName(QStringLiteral("cancelButton"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &WorkProgressDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label_);
    layout->addWidget(bar_);
    layout->addLayout(buttons);
    setMinimumWidth(s.x(360));
}

void WorkProgressDialog::setMaximum(int maximum) {
    bar_->setRange(0, maximum);
}

void WorkProgressDialog::setValue(int value) {
    bar_->setValue(value);
}

void WorkProgressDialog::setText(const QString& text) {
    label_->setText(text);
}

void WorkProgressDialog::reject() {
    // The dialog stays until the work has ended; the button says the stop is under way.
    if (!cancel_->isEnabled())
        return;
    // The disabled button also records that the stop was requested: a second Esc returns at the
    // test above, without another signal.
    cancel_->setEnabled(false);
    label_->setText(QStringLiteral("中止しています…"));
    emit cancelRequested();
}
