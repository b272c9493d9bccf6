#pragma once

#include "settings/TrackingLinks.h"
#include "store/PurchaseProgress.h"

#include <QWidget>

#include <array>
#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The record window's 進捗 group: where the purchase stands (its step and the day of each step),
// the payment's due date, the shipping company, the tracking number and a note. Every change is
// stored at once, in one transaction of its own, apart from the record's save: a step or a date
// as it is chosen, a text when the user leaves its field or the group is hidden. A record
// without an auction ID (a new one not yet saved) has no progress; a register that may not be
// written shows its progress unchangeable.
class ProgressGroup : public QWidget {
    Q_OBJECT
public:
    explicit ProgressGroup(QWidget* parent = nullptr);

    // The record whose progress is shown and stored; an empty auction ID: none.
    void bind(const QString& dbPath, const QString& auctionID, bool readOnly);
    // The progress as stored now (none: the record has none).
    const std::optional<PurchaseProgress>& stored() const { return stored_; }
    // Today as the group sees it (tests set another day).
    void setToday(std::function<QDate()> today) { today_ = std::move(today); }

signals:
    // A change was stored.
    void progressStored();

protected:
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void display(const std::optional<PurchaseProgress>& progress);
    void stepChosen(int entry);
    // Stores what the controls hold, when it differs from what is stored.
    void storeControls();
    void store(const std::optional<PurchaseProgress>& progress);
    PurchaseProgress fromControls() const;
    void updateTrackButton();
    void openTracking();

    QString dbPath_;
    QString auctionID_;
    bool readOnly_ = false;
    bool showing_ = false;
    std::optional<PurchaseProgress> stored_;
    std::function<QDate()> today_;
    QList<TrackingLinks::Entry> links_;

    QLabel* note_;
    QLabel* overdue_;
    QComboBox* stepCombo_;
    std::array<QCheckBox*, kProgressStepCount> dateBoxes_{};
    std::array<QDateEdit*, kProgressStepCount> dateEdits_{};
    QCheckBox* dueBox_;
    QDateEdit* dueEdit_;
    QComboBox* carrierCombo_;
    QLineEdit* trackingEdit_;
    QPushButton* trackButton_;
    QPlainTextEdit* noteEdit_;
    QWidget* details_;
};
