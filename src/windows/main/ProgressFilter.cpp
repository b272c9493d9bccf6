/*
 * Offers the progress choices in a combo box and judges a row by the chosen entry and the progress
 * the column finds for it at that moment.
 */
#include "windows/main/ProgressFilter.h"

#include "windows/main/ProgressColumn.h"

ProgressFilter::ProgressFilter(const ProgressColumn& column, QWidget* parent)
    : QComboBox(parent), column_(column) {
    setObjectName(QStringLiteral("progressFilter"));
    QStringList entries = ProgressChoice::entryTexts();
    // Only the text is replaced: choice() maps back by position.
    entries.first() = QStringLiteral("状態：すべて");
    addItems(entries);
    setToolTip(QStringLiteral("進捗で行を絞り込みます（未完了のみ：受取済より前の行）"));
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
}

bool ProgressFilter::keeps(const DBRecord& row) const {
    return choice().keeps(column_.progressOf(row), column_.today());
}
