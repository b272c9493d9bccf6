/*
 * Each setter stores its half of the state, the access kind or the selection, and then runs
 * apply(), which works out the actions and the label anew from both, so the two can be called in
 * either order.
 */
#include "windows/main/RegisterAccessMode.h"

#include <QAction>
#include <QLabel>
#include <QStatusBar>

RegisterAccessMode::RegisterAccessMode(QStatusBar* bar, QList<QAction*> writeCommands,
                                       QList<QAction*> rowCommands)
    : label_(new QLabel(bar)), writeCommands_(std::move(writeCommands)),
      rowCommands_(std::move(rowCommands)) {
    label_->setObjectName(QStringLiteral("accessLabel"));
    label_->hide();
    // On the right, apart from the counts and the progress, so that it stays in view.
    bar->addPermanentWidget(label_);
}

void RegisterAccessMode::setAccess(RegisterAccess::Kind kind) {
    kind_ = kind;
    apply();
}

void RegisterAccessMode::updateRowCommands(bool selected) {
    selected_ = selected;
    apply();
}

void RegisterAccessMode::apply() {
    for (QAction* a : writeCommands_)
        a->setEnabled(!readOnly());
    for (QAction* a : rowCommands_)
        a->setEnabled(!readOnly() && selected_);
    // Set for a writable kind too; visibility alone decides whether it shows.
    label_->setText(RegisterAccess::reason(kind_));
    label_->setVisible(readOnly());
}
