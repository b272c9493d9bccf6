#pragma once

#include <QListView>

class PictureGridCell;
class RowPictures;
class ThumbnailCache;

// 表示 > 画像の一覧: the listed rows as a grid of pictures, each with its title and price under
// it, over the same model, order and selection as the list. Only the rows painted ask for their
// pictures.
class PictureGrid : public QListView {
    Q_OBJECT
public:
    PictureGrid(const RowPictures& pictures, ThumbnailCache& cache, QWidget* parent = nullptr);

    // After a search's rows are shown: the grid shows each row once, at its title.
    void showColumns();
    // The lines under the picture of the shown row: the title on two lines (the second empty
    // when it fits on one) and the price with its unit.
    QStringList cellText(int row) const;
    // The height each line of the captions takes: that of the text as drawn, a fallback font
    // for Japanese included.
    int captionLineHeight() const;
    // The shown rows from the first to the last one in sight (-1, -1 when none is).
    std::pair<int, int> rowsInSight() const;

private:
    const RowPictures& pictures_;
    PictureGridCell* cell_ = nullptr;
};
