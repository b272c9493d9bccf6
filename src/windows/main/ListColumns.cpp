#include "windows/main/ListColumns.h"

#include "settings/RecentFiles.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "store/SearchResult.h"
#include "windows/common/DesignScale.h"

#include <QEvent>
#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace {

const QString kWidths = QStringLiteral("mainList/widths");
const QString kOrder = QStringLiteral("mainList/order");
const QString kSortColumn = QStringLiteral("mainList/sortColumn");
const QString kSortDescending = QStringLiteral("mainList/sortDescending");

// Fitting reads at most this many rows around those in sight.
constexpr int kFitRows = 100;

} // namespace

ListColumns::ListColumns(QTableView* list, QObject* parent) : QObject(parent), list_(list) {
    // Widths are kept as "NAME=pixels" entries, readable in the settings file.
    for (const QString& entry : WindowMemory::value(kWidths).toStringList()) {
        const qsizetype at = entry.lastIndexOf(QLatin1Char('='));
        bool ok = false;
        const int width = entry.mid(at + 1).toInt(&ok);
        if (at > 0 && ok && width > 0)
            widths_.insert(entry.left(at), width);
    }
    order_ = WindowMemory::value(kOrder).toStringList();
    const QString sortColumn = WindowMemory::value(kSortColumn).toString();
    if (!sortColumn.isEmpty())
        sort_ = Sort{sortColumn, WindowMemory::value(kSortDescending).toBool()};

    QHeaderView* header = list_->horizontalHeader();
    header->setSectionsMovable(true);
    connect(header, &QHeaderView::sectionResized, this, &ListColumns::sectionResized);
    connect(header, &QHeaderView::sectionMoved, this, &ListColumns::sectionMoved);
    header->viewport()->installEventFilter(this);
}

bool ListColumns::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        pressed_ = true;
    else if (event->type() == QEvent::MouseButtonRelease)
        // The header moves a dragged section when it handles the release, after this filter.
        QMetaObject::invokeMethod(
            this, [this] { pressed_ = false; }, Qt::QueuedConnection);
    return QObject::eventFilter(watched, event);
}

int ListColumns::maximumWidth(const QString& columnName) const {
    const DesignScale s(list_->font());
    const QString column = RecordColumns::tableName(columnName);
    if (column == DbMNG::SQL_TITLE)
        return s.x(360);
    if (column == DbMNG::SQL_DESCRIPTION || column == DbMNG::SQL_ORG_ADDRES || column == DbMNG::SQL_ORG_OTHER)
        return s.x(240);
    return s.x(160);
}

void ListColumns::arrange(const SearchResult& result, const QString& extraColumn) {
    arranging_ = true;
    names_ = result.columns();
    if (!extraColumn.isEmpty())
        names_ << extraColumn;
    QHeaderView* header = list_->horizontalHeader();

    // The remembered order: each remembered column in its place, the others after them.
    int next = 0;
    for (const QString& name : order_) {
        const int logical = columnIndex(names_, name);
        if (logical < 0)
            continue;
        const int from = header->visualIndex(logical);
        if (from != next)
            header->moveSection(from, next);
        ++next;
    }

    header->setResizeContentsPrecision(kFitRows);
    for (int i = 0; i < names_.size(); ++i) {
        const QString& name = names_.at(i);
        if (const auto remembered = widths_.constFind(RecordColumns::tableName(name));
            remembered != widths_.constEnd()) {
            header->resizeSection(i, *remembered);
            continue;
        }
        // The description is HTML of some kilobytes a row, always wider than its maximum:
        // measuring it would only cost time.
        if (RecordColumns::tableName(name) == DbMNG::SQL_DESCRIPTION) {
            header->resizeSection(i, std::max(header->sectionSizeHint(i), maximumWidth(name)));
            continue;
        }
        // The caption always whole ("オークションID"), the content up to the column's maximum.
        list_->resizeColumnToContents(i);
        const int caption = header->sectionSizeHint(i);
        header->resizeSection(i, std::max(caption, std::min(header->sectionSize(i), maximumWidth(name))));
    }
    arranging_ = false;
}

void ListColumns::sectionResized(int logicalIndex, int, int newSize) {
    // Only a width the user dragged is remembered; the list's own fitting is not.
    if (arranging_ || !pressed_ || logicalIndex < 0 || logicalIndex >= names_.size() || newSize <= 0)
        return;
    // Under the table's spelling: a width holds for the column in a register of either case.
    widths_.insert(RecordColumns::tableName(names_.at(logicalIndex)), newSize);
}

void ListColumns::sectionMoved() {
    if (arranging_ || !pressed_)
        return;
    QHeaderView* header = list_->horizontalHeader();
    QStringList order;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical >= 0 && logical < names_.size())
            order << RecordColumns::tableName(names_.at(logical));
    }
    order_ = order;
}

void ListColumns::rememberSort(const QString& column, bool descending) {
    sort_ = Sort{column, descending};
}

void ListColumns::save() const {
    QStringList widths;
    for (auto it = widths_.constBegin(); it != widths_.constEnd(); ++it)
        widths << it.key() + QLatin1Char('=') + QString::number(it.value());
    widths.sort();
    WindowMemory::setValue(kWidths, widths);
    WindowMemory::setValue(kOrder, order_);
    WindowMemory::setValue(kSortColumn, sort_ ? sort_->column : QString());
    WindowMemory::setValue(kSortDescending, sort_ && sort_->descending);
}
