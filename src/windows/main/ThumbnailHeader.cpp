/*
 * Paints the list's vertical header as a column of pictures: a section gets the row's background
 * and a centred square, which RowPictures fills from the cache. Both objects are held by reference
 * and must outlive the header.
 */
#include "windows/main/ThumbnailHeader.h"

#include "windows/main/RowPictures.h"

#include <QAbstractItemView>
#include <QPainter>

ThumbnailHeader::ThumbnailHeader(const RowPictures& pictures, ThumbnailCache& cache, QWidget* parent)
    : QHeaderView(Qt::Vertical, parent), pictures_(pictures), cache_(cache) {
    setObjectName(QStringLiteral("thumbnailColumn"));
    setSectionsClickable(true);
    setHighlightSections(false);
}

void ThumbnailHeader::setEdge(int edge) {
    edge_ = edge;
    updateGeometry();
}

QSize ThumbnailHeader::sizeHint() const {
    // The 6 pixels cover the margin of 4 in paintSection(): an edge of 48 gives a width of 54, of
    // which 50 can be used.
    return {edge_ + 6, QHeaderView::sizeHint().height()};
}

void ThumbnailHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
    if (!model() || !rect.isValid())
        return;
    // Painted as the row's cell, not as a header button: the row's selection shows here too.
    const auto* view = qobject_cast<const QAbstractItemView*>(parentWidget());
    const bool selected =
        view && view->selectionModel() && view->selectionModel()->isRowSelected(logicalIndex);
    painter->fillRect(rect, palette().brush(selected ? QPalette::Highlight : QPalette::Base));
    // A low row shrinks the square: a height of 30 gives 26.
    const int side = std::min({edge_, rect.width() - 4, rect.height() - 4});
    if (side <= 0)
        return;
    const QRect box(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2, side, side);
    pictures_.paint(*painter, box, *model(), logicalIndex, cache_);
}
