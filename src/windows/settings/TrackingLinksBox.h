#pragma once

#include <QGroupBox>

class QCheckBox;
class QLabel;
class QPlainTextEdit;

// The settings window's group for opening a tracking number in the browser: on or off (off
// until the user turns it on) and one "会社名 = アドレス" a line, "{number}" standing for the
// number. A line that does not make a web address with the number is pointed out.
class TrackingLinksBox : public QGroupBox {
    Q_OBJECT
public:
    explicit TrackingLinksBox(QWidget* parent = nullptr);

    // Whether every line gives a company and an address that holds "{number}".
    bool isValid() const;
    // Writes what changed; false when the settings could not be written.
    bool save() const;

signals:
    void changed();

private:
    void validate();

    QCheckBox* enabledBox_;
    QPlainTextEdit* addressesEdit_;
    QLabel* note_;
    bool valid_ = true;
};
