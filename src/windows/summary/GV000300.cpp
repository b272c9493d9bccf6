/*
 * Turns the rows of a search into a summary once, at construction, and shows it as a line of
 * totals above a chart and three tables. Without any month to draw, a message takes the place of
 * the figures, chartView_ stays null and saving is disabled. Otherwise buildFigures() creates the
 * chart and fills the tables through buildTable(), and saveImage() later writes that same chart
 * widget to a PNG file. Lines added after construction go into a layout kept for them between the
 * totals and the figures.
 */
#include "windows/summary/GV000300.h"

#include "summary/Totals.h"
#include "windows/common/DesignScale.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/ScreenFit.h"
#include "windows/common/UserDialogs.h"
#include "windows/summary/MonthlyChart.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Makes a cell that can be selected and copied from but not edited, since the flags leave out
// Qt::ItemIsEditable. The vertical centring is added here because setting an alignment replaces
// the whole value. The table owns the item once setItem() has taken it.
QTableWidgetItem* cell(const QString& text, Qt::Alignment alignment) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(alignment | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Lines appear in the order of the calls. The window owns each label, and objectName is how it can
// be found again.
void GV000300::addOverviewLine(const QString& objectName, const QString& text) {
    if (text.isEmpty())
        return;
    auto* line = new QLabel(text, this);
    line->setObjectName(objectName);
    line->setWordWrap(true);
    overviewLines_->addWidget(line);
}

// summary_ is computed before the body runs, and the body only reads it. The window keeps neither
// columnNames nor rows, so later changes to them do not show here.
GV000300::GV000300(const QStringList& columnNames, const std::vector<DBRecord>& rows, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      summary_(SpendingSummary::of(columnNames, rows)) {
    setObjectName(QStringLiteral("GV000300"));
    setWindowTitle(QStringLiteral("集計"));
    const DesignScale s(font());
    resize(s.size(900, 520));
    boundToScreen(*this);

    overview_ = new QLabel(this);
    overview_->setObjectName(QStringLiteral("overviewLabel"));
    overview_->setWordWrap(true);

    saveButton_ = new QPushButton(QStringLiteral("画像として保存(&S)…"), this);
    saveButton_->setObjectName(QStringLiteral("saveImageButton"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them. This is turned off for both buttons.
    saveButton_->setAutoDefault(false);
    connect(saveButton_, &QPushButton::clicked, this, &GV000300::saveImage);
    closeButton_ = new QPushButton(QStringLiteral("閉じる(&X)"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAutoDefault(false);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    for (QPushButton* b : {saveButton_, closeButton_})
        b->setMinimumSize(s.size(b == saveButton_ ? 110 : 75, 23));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(saveButton_);
    buttons->addStretch();
    buttons->addWidget(closeButton_);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(overview_);
    // Placed while still empty, to hold the position under the totals; a label added to the outer
    // layout later would land below the buttons.
    overviewLines_ = new QVBoxLayout;
    layout->addLayout(overviewLines_);

    if (summary_.months.empty()) {
        // Nothing with a month to draw: a result without rows, or without end times.
        auto* empty =
            new QLabel(summary_.rows == 0 ? QStringLiteral("集計する検索結果がありません。")
                                          : QStringLiteral("終了日時の読める行がないため、集計できません。"),
                       this);
        empty->setObjectName(QStringLiteral("emptyLabel"));
        empty->setAlignment(Qt::AlignCenter);
        layout->addWidget(empty, 1);
        // buildFigures() is not called on this path, so there is no chart to save.
        saveButton_->setEnabled(false);
    } else {
        layout->addWidget(buildFigures(), 1);
    }
    layout->addLayout(buttons);

    // The count in front covers the undated rows too, so the months' counts can add up to less.
    // With 12 rows, 2 of them undated, the text starts with 12件 and the first note names 2件. Each
    // note appears only when its number is above zero.
    QString text = QStringLiteral("%1件　総計 %2")
                       .arg(Totals::groupedDigits(summary_.rows), Totals::yen(summary_.total));
    if (summary_.undated > 0)
        text += QStringLiteral("　（終了日時の読めない %1件は月別・年別に含めていません）")
                    .arg(Totals::groupedDigits(summary_.undated));
    if (summary_.unreadable > 0)
        text += QStringLiteral("　（総計の読めない値 %1件）").arg(Totals::groupedDigits(summary_.unreadable));
    overview_->setText(text);
    // Without this the focus would go to the first widget that accepts it, which can be the save
    // button.
    closeButton_->setFocus();
}

// Called from the constructor, and only when there is at least one month. It sets chartView_ and
// tables_; adding them to the splitter makes the splitter their parent.
QWidget* GV000300::buildFigures() {
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    // Keeps the user from dragging the chart or the tables down to no width at all.
    splitter->setChildrenCollapsible(false);
    chartView_ = createMonthlyChart(summary_.months, this);
    splitter->addWidget(chartView_);

    tables_ = new QTabWidget(this);
    tables_->setObjectName(QStringLiteral("summaryTabs"));
    tables_->addTab(buildTable(QStringLiteral("月"), summary_.months, "monthTable"), QStringLiteral("月別"));
    tables_->addTab(buildTable(QStringLiteral("年"), summary_.years, "yearTable"), QStringLiteral("年別"));
    tables_->addTab(buildTable(QStringLiteral("出品者ID"), summary_.topSellers, "sellerTable"),
                    QStringLiteral("出品者 上位%1").arg(SpendingSummary::topSellerCount));
    splitter->addWidget(tables_);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    const DesignScale s(font());
    // The two widths make 880 of the 900 the constructor asks for, which leaves 20 for margins and
    // the handle. If the real width differs, the splitter shares it out by these proportions.
    splitter->setSizes({s.x(540), s.x(340)});
    return splitter;
}

// Gives one row per bucket in the order received. Sorting is not switched on, so the order comes
// from the summary alone.
QTableWidget* GV000300::buildTable(const QString& firstCaption,
                                   const std::vector<SpendingSummary::Bucket>& buckets, const char* name) {
    auto* table = new QTableWidget(int(buckets.size()), 3, this);
    table->setObjectName(QLatin1String(name));
    table->setHorizontalHeaderLabels({firstCaption, QStringLiteral("件数"), QStringLiteral("合計")});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setWordWrap(false);
    table->horizontalHeader()->setStretchLastSection(true);
    // One line of text plus 4 pixels, so a font 16 pixels high gives rows of 20. This fits because
    // word wrap is off.
    table->verticalHeader()->setDefaultSectionSize(QFontMetrics(table->font()).height() + 4);
    for (int r = 0; r < int(buckets.size()); ++r) {
        const SpendingSummary::Bucket& b = buckets[size_t(r)];
        table->setItem(r, 0, cell(b.label, Qt::AlignLeft));
        table->setItem(r, 1, cell(Totals::groupedDigits(b.count), Qt::AlignRight));
        table->setItem(r, 2, cell(Totals::yen(b.total), Qt::AlignRight));
    }
    // Has to come after the cells are filled, since the widths are measured from their contents.
    // The last column still stretches to the edge.
    table->resizeColumnsToContents();
    return table;
}

// Asks for a path, takes a picture of the chart and writes it, then reports success or failure. A
// cancelled file dialog ends it without a message.
void GV000300::saveImage() {
    if (!chartView_)
        return;
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("画像の保存先を指定してください");
    request.filter = QStringLiteral("PNG 画像 (*.png)");
    request.initialPath = QStringLiteral("集計.png");
    std::optional<QString> path = DialogFolders::choose(this, request, DialogFolders::Chart);
    if (!path || path->isEmpty())
        return;
    // Only a name with no suffix is extended: 集計 becomes 集計.png, while a name that already has a
    // suffix stays as typed. The contents are PNG in either case.
    if (QFileInfo(*path).suffix().isEmpty())
        *path += QStringLiteral(".png");

    // Renders the chart at its present size, so a larger window or a moved splitter gives a
    // picture of different dimensions.
    const QPixmap picture = chartView_->grab();
    QSaveFile file(*path);
    // The steps run in this order and stop at the first failure. QSaveFile replaces the target
    // only in commit(), so a failed open or a failed PNG write leaves an earlier file of that name
    // as it was.
    const bool saved = file.open(QIODevice::WriteOnly) && picture.save(&file, "PNG") && file.commit();
    if (!saved) {
        showMessage(this,
                    QStringLiteral("画像を保存できませんでした。\n") + QDir::toNativeSeparators(*path) +
                        QLatin1Char('\n') + file.errorString(),
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return;
    }
    showMessage(this, QStringLiteral("画像を保存しました。\n") + QDir::toNativeSeparators(*path), QString(),
                Msg::Buttons::Ok, Msg::Icon::None);
}
