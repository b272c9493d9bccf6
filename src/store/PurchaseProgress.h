#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <optional>

// Where a won purchase stands, from the payment to the seller's rating. A step may be skipped
// (its date stays empty) or taken back (the dates of the steps after it are cleared).
enum class ProgressStep { Unpaid, Paid, Shipped, Received, Rated };

constexpr int kProgressStepCount = 5;

// The step's name as the user reads it (未入金 …), also its text in a CSV file.
QString progressStepName(ProgressStep step);
// The step of a name given by progressStepName, none for any other text.
std::optional<ProgressStep> progressStepOfName(const QString& name);
// The step of a stored number (0 to 4), none for any other.
std::optional<ProgressStep> progressStepOfNumber(int number);

struct PurchaseProgress {
    ProgressStep step = ProgressStep::Unpaid;
    // The day each step was reached, by step; an invalid date: not reached, or skipped.
    std::array<QDate, kProgressStepCount> dates;
    // The day the payment is due (支払期限); invalid: none.
    QDate dueDate;
    QString carrier;
    QString trackingNumber;
    QString note;

    QDate dateOf(ProgressStep s) const { return dates[size_t(s)]; }
    // Not yet received: paid or not, the goods are still to come.
    bool isOpen() const { return step < ProgressStep::Received; }
    // Still unpaid after the day it was due.
    bool isOverdue(const QDate& today) const {
        return step == ProgressStep::Unpaid && dueDate.isValid() && dueDate < today;
    }
    // Moves to that step: it gets today's date unless it has one, and the steps after it lose
    // theirs (taken back, they have not happened).
    void moveTo(ProgressStep to, const QDate& today);

    bool operator==(const PurchaseProgress&) const = default;
};
