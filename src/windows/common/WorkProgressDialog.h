#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

// Shows how far a piece of background work has come, with a button to stop it. It does not
// block its window: the user may go on working there meanwhile. The close box and Esc ask for
// the stop as the button does; the owner closes the dialog when the work has ended.
class WorkProgressDialog : public QDialog {
    Q_OBJECT
public:
    WorkProgressDialog(QWidget* parent, const QString& caption);

    // The bar runs from 0 to maximum; 0 shows a bar that only says the work goes on.
    void setMaximum(int maximum);
    void setValue(int value);
    void setText(const QString& text);

    QProgressBar* bar() const { return bar_; }
    QPushButton* cancelButton() const { return cancel_; }
    QLabel* label() const { return label_; }

signals:
    // The user asked for the stop; sent once.
    void cancelRequested();

protected:
    void reject() override;

private:
    QLabel* label_;
    QProgressBar* bar_;
    QPushButton* cancel_;
};
