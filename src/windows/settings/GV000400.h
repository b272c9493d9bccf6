// GV000400: the settings window. The number stays: code, tests and issues know the window by it.
#pragma once

#include <QDialog>
#include <QPointer>

class BackgroundWorker;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The settings window: the web service's application ID and address, the auction page and the
// developer page, and whether the last register opens at start. Each value is checked as it is
// typed; OK writes the changed ones where the program reads them, キャンセル writes nothing.
// 接続テスト asks the service, with the values as typed, for one auction and says what came back.
class GV000400 : public QDialog {
    Q_OBJECT
public:
    explicit GV000400(QWidget* parent = nullptr);
    ~GV000400() override;

    // True while a connection test runs.
    bool isTesting() const { return !checkWorker_.isNull(); }

signals:
    // A connection test has ended and its result is shown.
    void connectionChecked();

public slots:
    void done(int result) override;

private:
    void validate();
    // False (after telling the user) when the settings could not be written.
    bool save();
    void checkConnection();

    QLineEdit* appIdEdit_ = nullptr;
    QCheckBox* showAppIdBox_ = nullptr;
    QLabel* appIdNote_ = nullptr;
    QLineEdit* baseUrlEdit_ = nullptr;
    QLabel* baseUrlNote_ = nullptr;
    QLineEdit* itemPageEdit_ = nullptr;
    QLabel* itemPageNote_ = nullptr;
    QLineEdit* developerPageEdit_ = nullptr;
    QLabel* developerPageNote_ = nullptr;
    QCheckBox* reopenBox_ = nullptr;
    class TrackingLinksBox* trackingBox_ = nullptr;
    QLineEdit* testIdEdit_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* testCancelButton_ = nullptr; // stops a test while it waits
    QLabel* testResult_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
    QPointer<BackgroundWorker> checkWorker_;
};
