#pragma once

#include <QHeaderView>

class RowPictures;
class ThumbnailCache;

// The result list's first column while 表示 > 一覧に画像を表示 is on: each row's first picture as a
// thumbnail, painted in the list's row header so that it stays at the left whatever column is
// in sight, and leaves the result's columns (their order, widths and sort) as they are. Only
// the rows painted ask for their pictures.
class ThumbnailHeader : public QHeaderView {
    Q_OBJECT
public:
    ThumbnailHeader(const RowPictures& pictures, ThumbnailCache& cache, QWidget* parent = nullptr);

    // The thumbnails' edge in the list, in pixels.
    void setEdge(int edge);
    int edge() const { return edge_; }

    QSize sizeHint() const override;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;

private:
    const RowPictures& pictures_;
    ThumbnailCache& cache_;
    int edge_ = 48;
};
