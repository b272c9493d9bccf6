#pragma once

#include "store/ProgressChoice.h"
#include "windows/main/QuickFilter.h"

#include <QComboBox>

class ProgressColumn;

// The choice of purchase progress beside the filter box (see ProgressChoice), over the
// progress the list's 状態 column shows.
class ProgressFilter : public QComboBox, public RowCondition {
    Q_OBJECT
public:
    explicit ProgressFilter(const ProgressColumn& column, QWidget* parent = nullptr);

    ProgressChoice choice() const { return ProgressChoice::atEntry(currentIndex()); }
    void setChoice(const ProgressChoice& choice) { setCurrentIndex(choice.entry()); }

    bool narrows() const override { return choice().kind != ProgressChoice::Kind::All; }
    bool keeps(const DBRecord& row) const override;

private:
    const ProgressColumn& column_;
};
