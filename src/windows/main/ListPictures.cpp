#include "windows/main/ListPictures.h"

#include "pictures/ImageFiles.h"
#include "pictures/ThumbnailCache.h"
#include "settings/RecentFiles.h"
#include "store/SearchResult.h"
#include "windows/main/PictureGrid.h"
#include "windows/main/ThumbnailHeader.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QTableView>
#include <QTimer>

namespace {
const QString kPicturesKey = QStringLiteral("mainList/pictures");
const QString kViewKey = QStringLiteral("mainList/view");
const QString kGridView = QStringLiteral("grid");
// The edge of the thumbnails kept: the grid's pictures; the list draws them smaller.
constexpr int kThumbnailEdge = 128;
} // namespace

ListPictures::ListPictures(QTableView* list, QObject* parent)
    : QObject(parent), list_(list),
      cache_(std::make_unique<ThumbnailCache>(ThumbnailCache::userCacheFolder(), kThumbnailEdge)) {
    // The rows' fixed height as the list has it without pictures.
    textRowHeight_ = list_->verticalHeader()->defaultSectionSize();
    edge_ = 2 * QFontMetrics(list_->font()).height() + 8;

    grid_ = new PictureGrid(pictures_, *cache_, list_->parentWidget());
    grid_->setModel(list_->model());
    grid_->setSelectionModel(list_->selectionModel());
    grid_->hide();
    if (auto* layout =
            qobject_cast<QBoxLayout*>(list_->parentWidget() ? list_->parentWidget()->layout() : nullptr))
        layout->insertWidget(layout->indexOf(list_) + 1, grid_, 1);

    picturesAction_ = new QAction(QStringLiteral("一覧に画像を表示(&I)"), this);
    picturesAction_->setObjectName(QStringLiteral("picturesAction"));
    picturesAction_->setToolTip(QStringLiteral("一覧の先頭の列に各行の1枚目の画像を表示します"));
    picturesAction_->setCheckable(true);
    listAction_ = new QAction(QStringLiteral("一覧表示(&L)"), this);
    listAction_->setObjectName(QStringLiteral("listViewAction"));
    listAction_->setToolTip(QStringLiteral("検索結果を表の形で表示します"));
    gridAction_ = new QAction(QStringLiteral("画像の一覧(&G)"), this);
    gridAction_->setObjectName(QStringLiteral("gridViewAction"));
    gridAction_->setToolTip(QStringLiteral("検索結果を画像とタイトル・価格の並びで表示します"));
    auto* views = new QActionGroup(this);
    for (QAction* a : {listAction_, gridAction_}) {
        a->setCheckable(true);
        views->addAction(a);
    }

    const bool pictures = WindowMemory::value(kPicturesKey).toBool();
    const bool grid = WindowMemory::value(kViewKey).toString() == kGridView;
    picturesAction_->setChecked(pictures);
    (grid ? gridAction_ : listAction_)->setChecked(true);
    setPicturesShown(pictures);
    picturesAction_->setEnabled(!grid);
    connect(picturesAction_, &QAction::toggled, this, [this](bool on) {
        WindowMemory::setValue(kPicturesKey, on);
        setPicturesShown(on);
    });
    connect(gridAction_, &QAction::toggled, this, [this](bool on) {
        WindowMemory::setValue(kViewKey, on ? kGridView : QStringLiteral("list"));
        setGridShown(on);
    });

    // What is in sight changes with scrolling, a new size, and rows shown anew or in another order.
    for (QAbstractItemView* view : std::initializer_list<QAbstractItemView*>{list_, grid_}) {
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, &ListPictures::scheduleUpdate);
        connect(view->verticalScrollBar(), &QScrollBar::rangeChanged, this, &ListPictures::scheduleUpdate);
    }
    QAbstractItemModel* model = list_->model();
    connect(model, &QAbstractItemModel::modelReset, this, &ListPictures::scheduleUpdate);
    connect(model, &QAbstractItemModel::layoutChanged, this, &ListPictures::scheduleUpdate);
    connect(cache_.get(), &ThumbnailCache::ready, this, [this] {
        if (header_ && header_->isVisible())
            header_->viewport()->update();
        if (grid_->isVisible())
            grid_->viewport()->update();
    });
}

ListPictures::~ListPictures() = default;

void ListPictures::addTo(QMenu* menu) const {
    menu->addAction(picturesAction_);
    menu->addSeparator();
    menu->addAction(listAction_);
    menu->addAction(gridAction_);
}

bool ListPictures::picturesShown() const {
    return picturesAction_->isChecked();
}

bool ListPictures::gridShown() const {
    return gridAction_->isChecked();
}

void ListPictures::showView() {
    // Set first, because setGridShown leaves both views alone while it is false.
    open_ = true;
    setGridShown(gridShown());
}

void ListPictures::showRows(const SearchResult& result, const QString& dbFilePath) {
    pictures_.setColumns(result.columns(), ImageFiles::folderOf(dbFilePath).value_or(QString()));
    grid_->showColumns();
    cache_->forget();
    scheduleUpdate();
}

void ListPictures::setPicturesShown(bool shown) {
    // The row header becomes the thumbnail column while it is asked for, and the list's own
    // plain (hidden) one again after: without pictures the list is exactly as it was.
    if (shown == bool(header_))
        return;
    QHeaderView* header = nullptr;
    if (shown) {
        header_ = new ThumbnailHeader(pictures_, *cache_, list_);
        header_->setEdge(edge_);
        header = header_;
    } else {
        header = new QHeaderView(Qt::Vertical, list_);
        header->setSectionsClickable(true);
        header->setHighlightSections(true);
    }
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setDefaultSectionSize(shown ? std::max(textRowHeight_, edge_ + 4) : textRowHeight_);
    list_->setVerticalHeader(header); // deletes the one before
    header->setVisible(shown);
    // The list makes room for a header that shows itself, but does not free the room of one hidden:
    // its margins and rows are laid out again at once, not at the next resize.
    QMetaObject::invokeMethod(list_, "updateGeometries");
    list_->viewport()->update();
    if (header_)
        // The thumbnail column shows the selection as the row's cells do.
        connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, header_->viewport(),
                qOverload<>(&QWidget::update));
    scheduleUpdate();
}

void ListPictures::setGridShown(bool shown) {
    picturesAction_->setEnabled(!shown);
    if (!open_)
        return;
    // The row the user was at stays in sight in the other view.
    const QModelIndex current = list_->selectionModel()->currentIndex();
    QAbstractItemView* from = shown ? static_cast<QAbstractItemView*>(list_) : grid_;
    QAbstractItemView* to = shown ? static_cast<QAbstractItemView*>(grid_) : list_;
    // Read before hide(), since a hidden widget gives up the keyboard focus.
    const bool focused = from->hasFocus();
    from->hide();
    to->show();
    // A QListView ignores an index outside its model column, so the grid is given the current
    // row's cell in that column; the table takes the index as it is.
    if (current.isValid())
        to->scrollTo(shown ? current.siblingAtColumn(grid_->modelColumn()) : current);
    if (focused)
        to->setFocus();
    scheduleUpdate();
}

void ListPictures::scheduleUpdate() {
    if (updateScheduled_)
        return;
    // Further calls return early until the timer fires. The flag is cleared before updateWanted
    // runs, so a change arriving during it can schedule another update.
    updateScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        updateScheduled_ = false;
        updateWanted();
    });
}

std::pair<int, int> ListPictures::rowsInSight() const {
    if (grid_->isVisible())
        return grid_->rowsInSight();
    const int rows = list_->model()->rowCount();
    if (rows == 0)
        return {-1, -1};
    const int first = list_->rowAt(0);
    if (first < 0)
        return {-1, -1};
    // rowAt gives -1 below the last row, so a short list ends at its last row: 5 rows in a view
    // with space for 10 give {0, 4}.
    const int last = list_->rowAt(list_->viewport()->height() - 1);
    return {first, last < 0 ? rows - 1 : last};
}

void ListPictures::updateWanted() {
    // The table counts only while its thumbnail column is visible; with no pictures on screen the
    // cache is handed an empty set.
    const bool inSight = grid_->isVisible() || (list_->isVisible() && header_ && header_->isVisible());
    const auto [first, last] = inSight ? rowsInSight() : std::pair{-1, -1};
    if (first < 0) {
        cache_->want({});
        return;
    }
    // A screenful on either side is made too, so that paging on finds its pictures made.
    const QAbstractItemModel& model = *list_->model();
    // With rows 20 to 29 in sight, page is 10 and the range is 10 to 39; if there are just 35
    // rows, it stops at 34.
    const int page = last - first + 1;
    const int from = std::max(0, first - page);
    const int to = std::min(model.rowCount() - 1, last + page);
    QSet<QString> wanted;
    // For that range near holds the pictures of rows 10 to 19 and 30 to 39, and sight those of 20
    // to 29. Read backwards below, row 39 is asked for first and row 20 last.
    QStringList near;
    QStringList sight;
    for (int row = from; row <= to; ++row)
        if (const QString path = pictures_.firstPicture(model, row); !path.isEmpty()) {
            wanted.insert(path);
            (row >= first && row <= last ? sight : near) << path;
        }
    cache_->want(wanted);
    // Those nearby first and those in sight last, bottom up: the last asked for are made first.
    for (const QStringList* group : {&near, &sight})
        for (auto it = group->rbegin(); it != group->rend(); ++it)
            cache_->thumbnail(*it);
}
