// GV000100: the about window. The number stays: code, tests and issues know the window by it.
#pragma once

#include <QDialog>

class BadgeLabel;
class ElidedWrapLabel;
class QLabel;
class QPushButton;

// The about window: the program's name and version, the disclaimer, the credit for the auction
// web service and its badge, which opens the provider's developer page. Only "OK" closes it.
class GV000100 : public QDialog {
    Q_OBJECT
public:
    explicit GV000100(QWidget* parent = nullptr);

    QLabel* logo() const { return logo_; }
    QLabel* versionLabel() const { return version_; }
    ElidedWrapLabel* disclaimerLabel() const { return disclaimer_; }
    QLabel* creditLabel() const { return credit_; }
    BadgeLabel* badge() const { return badge_; }
    QPushButton* okButton() const { return ok_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void openDeveloperPage();

    QLabel* logo_;
    QLabel* version_;
    ElidedWrapLabel* disclaimer_;
    QLabel* credit_;
    BadgeLabel* badge_;
    QPushButton* ok_;
};
