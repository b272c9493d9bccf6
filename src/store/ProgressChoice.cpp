/*
 * Decides which records a progress filter keeps, and turns the filter into a position in a list of
 * entries and back. Entries 0 and 1 are fixed, the steps follow in enum order, and the overdue and
 * no-progress entries close the list. The texts, the reading of an entry and its inverse all
 * depend on this one order, so an entry added to one has to be added to the others.
 */
#include "store/ProgressChoice.h"

namespace {
// The entries after the steps.
constexpr int kFirstStepEntry = 2;
// With five steps, entries 2 to 6 are the steps, 7 is overdue and 8 is no progress.
constexpr int kOverdueEntry = kFirstStepEntry + kProgressStepCount;
constexpr int kNoProgressEntry = kOverdueEntry + 1;
} // namespace

bool ProgressChoice::keeps(const PurchaseProgress* p, const QDate& today) const {
    switch (kind) {
    case Kind::All:
        return true;
    case Kind::Open:
        return p && p->isOpen();
    case Kind::Step:
        return p && p->step == step;
    case Kind::Overdue:
        return p && p->isOverdue(today);
    case Kind::NoProgress:
        return !p;
    }
    return true;
}

QStringList ProgressChoice::entryTexts() {
    QStringList texts{QStringLiteral("すべて"), QStringLiteral("未完了のみ")};
    for (int i = 0; i < kProgressStepCount; ++i)
        texts << progressStepName(ProgressStep(i));
    texts << QStringLiteral("支払期限超過") << QStringLiteral("進捗なし");
    return texts;
}

ProgressChoice ProgressChoice::atEntry(int entry) {
    if (entry == 1)
        return {Kind::Open};
    if (entry >= kFirstStepEntry && entry < kOverdueEntry)
        return {Kind::Step, ProgressStep(entry - kFirstStepEntry)};
    if (entry == kOverdueEntry)
        return {Kind::Overdue};
    if (entry == kNoProgressEntry)
        return {Kind::NoProgress};
    // Entry 0 and every number outside the list, such as -1, give the default choice, which keeps
    // every record.
    return {};
}

int ProgressChoice::entry() const {
    switch (kind) {
    case Kind::All:
        return 0;
    case Kind::Open:
        return 1;
    case Kind::Step:
        return kFirstStepEntry + int(step);
    case Kind::Overdue:
        return kOverdueEntry;
    case Kind::NoProgress:
        return kNoProgressEntry;
    }
    return 0;
}
