#pragma once

#include "store/PurchaseProgress.h"

#include <QDate>
#include <QStringList>

// A choice of records by their purchase progress: every one, those still open (「未完了のみ」:
// with a progress before 受取済), those at one step, those past their payment's due date, or
// those without any progress. Offered as a list of entries, in one order wherever it is shown.
struct ProgressChoice {
    enum class Kind { All, Open, Step, Overdue, NoProgress };

    Kind kind = Kind::All;
    ProgressStep step = ProgressStep::Unpaid; // for Kind::Step

    // Whether a record of this progress (nullptr: none) is chosen on that day.
    bool keeps(const PurchaseProgress* progress, const QDate& today) const;

    // The entries, "すべて" first.
    static QStringList entryTexts();
    static ProgressChoice atEntry(int entry);
    int entry() const;

    bool operator==(const ProgressChoice&) const = default;
};
