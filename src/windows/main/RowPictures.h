#pragma once

#include <QString>
#include <QStringList>

#include <array>

class QAbstractItemModel;
class QPainter;
class QRect;
class ThumbnailCache;

// Where the listed rows' pictures are: the columns of the shown result that name a row's title,
// price and picture files, and the image folder of the open register. Read through the list's
// model, so that it follows the order and the filter the list shows.
class RowPictures {
public:
    // After a search's rows are shown: its columns, and the image folder (empty: none).
    void setColumns(const QStringList& columnNames, const QString& imageFolder);

    int titleColumn() const { return title_; }
    int priceColumn() const { return price_; }
    // The file of the row's first picture (the first of its three that it names), or empty
    // when it names none or a name that is no plain file name in the folder.
    QString firstPicture(const QAbstractItemModel& model, int row) const;

    // Paints the row's picture into rect, scaled to fit and centred; a row without one, or one
    // that cannot be read, gets a plain placeholder, one still being made an empty frame.
    void paint(QPainter& painter, const QRect& rect, const QAbstractItemModel& model, int row,
               ThumbnailCache& cache) const;

private:
    int title_ = -1;
    int price_ = -1;
    std::array<int, 3> images_{-1, -1, -1};
    QString folder_;
};
