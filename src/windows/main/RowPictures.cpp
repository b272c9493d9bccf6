/*
 * Finds the picture file of a list row and paints its thumbnail. setColumns records where a result
 * names its pictures and has to be called again when the columns or the folder change. paint then
 * gets the path from firstPicture and asks the cache, whose state decides between image, filled
 * placeholder and empty frame.
 */
#include "windows/main/RowPictures.h"

#include "pictures/ThumbnailCache.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "pictures/ImageFiles.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QPainter>
#include <QPalette>

void RowPictures::setColumns(const QStringList& columnNames, const QString& imageFolder) {
    title_ = columnIndex(columnNames, DbMNG::SQL_TITLE);
    price_ = columnIndex(columnNames, DbMNG::SQL_PRICE);
    images_ = {columnIndex(columnNames, DbMNG::SQL_IMAGE1), columnIndex(columnNames, DbMNG::SQL_IMAGE2),
               columnIndex(columnNames, DbMNG::SQL_IMAGE3)};
    folder_ = imageFolder;
}

QString RowPictures::firstPicture(const QAbstractItemModel& model, int row) const {
    if (folder_.isEmpty())
        return {};
    for (const int column : images_) {
        // Negative means there is no such column to read, as before the first setColumns.
        if (column < 0)
            continue;
        const QString name = model.index(row, column).data().toString();
        if (name.isEmpty())
            continue;
        // The first name found decides: if it gives no path, the later columns are not tried.
        return ImageFiles::pathInFolder(folder_, name).value_or(QString());
    }
    return {};
}

void RowPictures::paint(QPainter& painter, const QRect& rect, const QAbstractItemModel& model, int row,
                        ThumbnailCache& cache) const {
    const QString path = firstPicture(model, row);
    QImage image;
    const ThumbnailCache::State state =
        path.isEmpty() ? ThumbnailCache::State::Unreadable : cache.thumbnail(path, &image);
    const QPalette& palette = QApplication::palette();
    if (state == ThumbnailCache::State::Ready) {
        // A 640x480 image in a 48x48 rect becomes 48x36 and starts 6 pixels down.
        const QSize size = image.size().scaled(rect.size(), Qt::KeepAspectRatio);
        const QRect target(rect.x() + (rect.width() - size.width()) / 2,
                           rect.y() + (rect.height() - size.height()) / 2, size.width(), size.height());
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
        painter.restore();
        return;
    }
    painter.save();
    painter.setPen(palette.color(QPalette::Mid));
    if (state == ThumbnailCache::State::Unreadable)
        painter.setBrush(palette.color(QPalette::Midlight));
    // A one-pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay inside rect.
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();
}
