#include "windows/main/PictureGrid.h"

#include "windows/main/RowPictures.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTextLayout>

#include <cmath>

// One cell of the grid: the picture, then the title on up to two lines and the price.
class PictureGridCell : public QStyledItemDelegate {
public:
    PictureGridCell(const RowPictures& pictures, ThumbnailCache& cache, QObject* parent)
        : QStyledItemDelegate(parent), pictures_(pictures), cache_(cache) {}

    static constexpr int kPicture = 128;
    static constexpr int kMargin = 6;

    // The height of a line of captions in that font as it is drawn: Japanese text comes from a
    // fallback font when the font has no such characters, often taller than the font itself.
    int lineHeight(const QFont& font) const {
        if (font == measuredFont_ && measuredHeight_ > 0)
            return measuredHeight_;
        QTextLayout layout(QStringLiteral("Ágjy落札価格ヴィンテージ漢字"), font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        measuredFont_ = font;
        measuredHeight_ =
            std::max(QFontMetrics(font).height(), int(std::ceil(line.isValid() ? line.height() : 0)));
        return measuredHeight_;
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        const int line = lineHeight(option.font);
        return {kPicture + 2 * kMargin + 24, kPicture + 3 * line + 3 * kMargin};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const bool selected = option.state & QStyle::State_Selected;
        if (selected)
            painter->fillRect(option.rect.adjusted(1, 1, -1, -1), option.palette.brush(QPalette::Highlight));
        const QRect cell = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
        const QRect picture(cell.x() + (cell.width() - kPicture) / 2, cell.y(), kPicture, kPicture);
        pictures_.paint(*painter, picture, *index.model(), index.row(), cache_);

        const int line = lineHeight(option.font);
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        const QStringList lines = texts(index, option.font, cell.width());
        for (int n = 0; n < lines.size(); ++n)
            painter->drawText(QRect(cell.x(), picture.bottom() + kMargin + n * line, cell.width(), line),
                              Qt::AlignHCenter | Qt::AlignTop, lines.at(n));
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(option.palette.color(QPalette::Highlight), 1, Qt::DotLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRect(option.rect.adjusted(1, 1, -2, -2));
        }
        painter->restore();
    }

    // The lines under the picture: the title on two lines at most, a long one cut with "…" at
    // the end of the second, and the price.
    QStringList texts(const QModelIndex& index, const QFont& font, int width) const {
        const QFontMetrics metrics(font);
        const QString title = pictures_.titleColumn() < 0
                                  ? QString()
                                  : index.siblingAtColumn(pictures_.titleColumn()).data().toString();
        const QString firstLine = fitFirstLine(title, font, width);
        const QString price = pictures_.priceColumn() < 0
                                  ? QString()
                                  : index.siblingAtColumn(pictures_.priceColumn()).data().toString();
        return {firstLine, metrics.elidedText(title.mid(firstLine.size()), Qt::ElideRight, width),
                price.isEmpty() ? QString() : price + u'円'};
    }

private:
    // The start of the text that goes on a first line of that width, broken where a line may
    // break (between words, between Japanese characters) as text is laid out.
    static QString fitFirstLine(const QString& text, const QFont& font, int width) {
        const QFontMetrics metrics(font);
        if (metrics.horizontalAdvance(text) <= width)
            return text;
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (!line.isValid())
            return {};
        line.setLineWidth(width);
        const int length = line.textLength();
        layout.endLayout();
        return text.left(length);
    }

    const RowPictures& pictures_;
    ThumbnailCache& cache_;
    mutable QFont measuredFont_;
    mutable int measuredHeight_ = 0;
};

PictureGrid::PictureGrid(const RowPictures& pictures, ThumbnailCache& cache, QWidget* parent)
    : QListView(parent), pictures_(pictures) {
    setObjectName(QStringLiteral("pictureGrid"));
    cell_ = new PictureGridCell(pictures, cache, this);
    setItemDelegate(cell_);
    // Rows of cells that wrap with the window's width; every cell of one size, so that a large
    // result is laid out at once.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSpacing(2);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(PictureGridCell::kPicture / 4);
}

int PictureGrid::captionLineHeight() const {
    return cell_->lineHeight(font());
}

QStringList PictureGrid::cellText(int row) const {
    if (!model() || row < 0 || row >= model()->rowCount())
        return {};
    const QModelIndex index = model()->index(row, modelColumn());
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int width = cell_->sizeHint(option, index).width() - 2 * PictureGridCell::kMargin;
    return cell_->texts(index, font(), width);
}

void PictureGrid::showColumns() {
    setModelColumn(std::max(0, pictures_.titleColumn()));
}

std::pair<int, int> PictureGrid::rowsInSight() const {
    if (!model() || model()->rowCount() == 0)
        return {-1, -1};
    // The first cell in sight is at the top left; with cells of one size, those after it in
    // sight are as many as the lines in sight hold (a partly shown line counted whole).
    int first = -1;
    for (int y = 0; y < viewport()->height() && first < 0; y += 4)
        first = indexAt(QPoint(spacing() + PictureGridCell::kMargin, y)).row();
    if (first < 0)
        return {-1, -1};
    const QSize cell =
        sizeHintForIndex(model()->index(first, modelColumn())) + QSize(2 * spacing(), 2 * spacing());
    const int columns = std::max(1, viewport()->width() / std::max(1, cell.width()));
    const int lines = viewport()->height() / std::max(1, cell.height()) + 2;
    return {first, std::min(model()->rowCount() - 1, first + columns * lines - 1)};
}
