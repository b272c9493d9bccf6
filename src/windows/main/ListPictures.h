#pragma once

#include "windows/main/RowPictures.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <memory>

class PictureGrid;
class QAction;
class QMenu;
class QTableView;
class SearchResult;
class ThumbnailCache;
class ThumbnailHeader;

// The pictures of the listed rows, and the 表示 menu's commands for them: 一覧に画像を表示 (a first
// column of thumbnails in the list, the rows as high as the pictures) and 一覧表示 / 画像の一覧
// (the list, or the rows as a grid of pictures with title and price). The grid shares the
// list's model and selection, so every command on the selected rows works in both. Thumbnails
// are asked for only for the rows in sight and a screenful on either side, and made off the
// window's thread; the choices are remembered between starts.
class ListPictures : public QObject {
    Q_OBJECT
public:
    // The list must have its model; the grid is made beside it, in the list's parent.
    explicit ListPictures(QTableView* list, QObject* parent = nullptr);
    ~ListPictures() override;

    // Adds the commands to the 表示 menu.
    void addTo(QMenu* menu) const;
    PictureGrid* grid() const { return grid_; }
    ThumbnailCache& cache() const { return *cache_; }
    const RowPictures& rowPictures() const { return pictures_; }
    // The shown rows in sight in the view shown, first and last (-1, -1 when none is).
    std::pair<int, int> rowsInSight() const;
    bool picturesShown() const;
    bool gridShown() const;

    // Shows the chosen view (the list or the grid) once a register is open.
    void showView();
    // After a search's rows are shown: the pictures are those of the result's columns, in the
    // image folder of the register at dbFilePath. Pictures are looked at again, so a picture
    // changed since shows as it is now.
    void showRows(const SearchResult& result, const QString& dbFilePath);

private:
    void setPicturesShown(bool shown);
    void setGridShown(bool shown);
    // Asks for the thumbnails of the rows in sight and near them, and drops requests of others.
    void updateWanted();
    void scheduleUpdate();

    QTableView* list_;
    RowPictures pictures_;
    std::unique_ptr<ThumbnailCache> cache_;
    // The thumbnail column while pictures are shown in the list; none otherwise.
    QPointer<ThumbnailHeader> header_;
    PictureGrid* grid_ = nullptr;
    QAction* picturesAction_ = nullptr;
    QAction* listAction_ = nullptr;
    QAction* gridAction_ = nullptr;
    bool open_ = false;
    bool updateScheduled_ = false;
    int textRowHeight_ = 0;
    int edge_ = 0;
};
