#include "windows/record/GV010000.h"

#include "settings/RecentFiles.h"
#include "windows/settings/GV000400.h"

#include "pictures/ImageFiles.h"
#include "platform/Trace.h"
#include "platform/Work.h"
#include "service/GetAuInfo.h"
#include "settings/Settings.h"
#include "store/Command.h"
#include "store/DbMNG.h"
#include "store/RecordColumns.h"
#include "store/RecordTable.h"
#include "store/RegisterAccess.h"
#include "store/SettlementSum.h"
#include "windows/common/DemoFolder.h"
#include "windows/common/DesignScale.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/ScreenFit.h"
#include "windows/common/UserDialogs.h"
#include "windows/common/WindowPlacement.h"
#include "windows/record/AmountEdit.h"
#include "windows/record/DescriptionView.h"
#include "windows/record/GV010100.h"
#include "windows/record/ItemPage.h"
#include "windows/record/LocalImages.h"
#include "windows/record/PictureBox.h"
#include "windows/record/ProgressGroup.h"
#include "windows/record/RecordIcons.h"
#include "windows/record/RecordMode.h"
#include "windows/record/ServiceTime.h"

#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QVBoxLayout>

#include <utility>

namespace {

const QString kWarning = QStringLiteral("警告");
const QString kError = QStringLiteral("エラー");
const QString kConfirm = QStringLiteral("確認");
const QString kPlacementKey = QStringLiteral("record");
// getAuction answered false: the answer reported an error or could not be read.
const QString kNoRecordRead = QStringLiteral("オークション情報を読み取れませんでした。");

// Design sizes of the window (pixels at the design font).
constexpr int kClientWidth = 1003;
constexpr int kClientHeight = 698;
constexpr int kDescriptionTop = 545;
// The description is designed 128 high from 545, so it ends at 673 and the gap below is 698 - 673
// = 25: the 22 of the status bar and 3 free above it.
constexpr int kDescriptionBottomGap = kClientHeight - (545 + 128);
constexpr int kStatusHeight = 22;
constexpr int kRowHeight = 19;

// A maxLength of zero or less keeps QLineEdit's own limit.
QLineEdit* lineEdit(QWidget* parent, const char* name, int maxLength = -1, bool readOnly = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setReadOnly(readOnly);
    // A read-only box shows the beginning of a long text, not its end.
    if (readOnly)
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setCursorPosition(0); });
    return edit;
}

// The field already shows "0" when it comes back, put there by AmountEdit's constructor.
AmountEdit* amountEdit(QWidget* parent, const char* name, int maxLength = -1) {
    auto* edit = new AmountEdit(parent);
    edit->setObjectName(QLatin1String(name));
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    edit->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return edit;
}

// Lays out one group: labels at the left, each field to the right of its label at its design
// size (narrowed if the group would cut it), one row per field.
struct GroupRow {
    QString label;
    QWidget* field;
    int width;
    int height = kRowHeight;
    QString unit = {}; // a label right of the field ("円")
};

// The group must have its final width before this call, since the fields are cut to it. The label
// column is as wide as the longest label in the group's font, so all fields of a group start at
// the same x.
void layOutGroup(QGroupBox* group, const std::vector<GroupRow>& rows, int firstTop, int pitch,
                 const DesignScale& scale) {
    const QFontMetrics metrics = group->fontMetrics();
    int labelWidth = 0;
    for (const GroupRow& row : rows)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(row.label));
    const int left = scale.x(6);
    const int fieldLeft = left + labelWidth + scale.x(6);
    const int right = group->width() - scale.x(6);
    int top = scale.y(firstTop);
    for (const GroupRow& row : rows) {
        const int height = scale.y(row.height);
        auto* label = new QLabel(row.label, group);
        label->setGeometry(left, top, labelWidth, scale.y(kRowHeight));
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        label->setBuddy(row.field);
        // The fields are made as children of the window; they move into the group first because
        // the geometry set next counts from the parent's corner.
        row.field->setParent(group);
        // At scale 1 a group 356 wide has its right limit at 350. With labels 60 wide the fields
        // start at 72, so a field designed 284 wide is cut to 278.
        row.field->setGeometry(fieldLeft, top, std::min(scale.x(row.width), right - fieldLeft), height);
        if (!row.unit.isEmpty()) {
            auto* unit = new QLabel(row.unit, group);
            unit->setGeometry(fieldLeft + scale.x(row.width) + scale.x(4), top, scale.x(18),
                              scale.y(kRowHeight));
        }
        // The pitch is meant for rows of the usual height, and taller ones keep the same gap. With
        // a pitch of 25 a row 19 high moves the next by 25, and one 46 high moves it by 46 + 6 =
        // 52.
        top += height + scale.y(pitch - kRowHeight);
    }
}

} // namespace

// Carries one fetch to the worker thread and back: the ID goes in, the record comes out. The
// record stays empty when the fetch fails or is cancelled.
struct GV010000::FetchJob {
    OptText auctionID;
    std::optional<Gavelord> record;
};

GV010000::GV010000(QWidget* parent) : GV010000(RecordMode::fetchMode(), parent) {}

GV010000::GV010000(NewRecord how, QWidget* parent)
    : GV010000(how == NewRecord::Manual ? RecordMode::manualMode() : RecordMode::fetchMode(), parent) {}

GV010000::GV010000(const QString& dbFilePath, const QString& auctionID, QWidget* parent)
    : GV010000(RecordMode::editMode(), parent) {
    this->dbFilePath = dbFilePath;
    this->auctionID = auctionID;
    loadRecord(RecordTable::recordByAuctionId(auctionID));
    if (hasRecord_)
        progressGroup_->bind(dbFilePath, auctionID,
                             RegisterAccess::probe(dbFilePath) != RegisterAccess::Kind::Writable);
}

GV010000::GV010000(const QString& dbFilePath, std::int64_t rowId, QWidget* parent)
    : GV010000(RecordMode::editMode(), parent) {
    this->dbFilePath = dbFilePath;
    // Kept until a save has succeeded, since a row without an auction ID can be told apart by its
    // rowid alone.
    rowId_ = rowId;
    loadRecord(RecordTable::recordWithoutAuctionId(rowId));
}

GV010000::GV010000(const StoredRow& copied, QWidget* parent) : GV010000(RecordMode::copyMode(), parent) {
    // Needed during the load, to find both the row and the folder of its pictures; it is emptied
    // again below once the copy is made.
    dbFilePath = copied.dbFilePath;
    if (copied.rowId)
        loadRecord(RecordTable::recordWithoutAuctionId(*copied.rowId));
    else
        loadRecord(RecordTable::recordByAuctionId(copied.auctionID));
    // A new record: no auction ID, no pictures, and no file until its save chooses one. The
    // copy is what changes are told against, so closing it untouched asks nothing.
    Gavelord copy = form_->shown();
    copy.setAuctionID(std::nullopt);
    copy.setImageList(std::nullopt);
    form_->setImageFolder(QString());
    form_->show(copy);
    auctionID.clear();
    // Remembers where the copy came from, so that chooseDatabaseFile() can propose that file
    // although dbFilePath is empty.
    openDatabase_ = copied.dbFilePath;
    dbFilePath.clear();
}

GV010000::GV010000(std::unique_ptr<RecordMode> mode, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      mode_(std::move(mode)) {
    // Modal to the main window only: the image viewers it opens have no owner and must stay usable.
    setWindowModality(Qt::WindowModal);
    buildWindow();
    setWindowTitle(mode_->title());
    fetchButton_->setVisible(mode_->fetches());
    // Without "取得", "保存" takes its place beside the auction ID.
    if (!mode_->fetches())
        saveButton_->move(fetchButton_->pos());
    mode_->prepare(*this);
    scrollContent();
}

// Moves the window's content into one page inside a scroll area, leaving the menu bar and the
// status bar fixed. buildWindow() can so place everything in window coordinates, and pageTop_ is
// the offset between those and the page's own.
void GV010000::scrollContent() {
    pageTop_ = menuBar_->sizeHint().height();
    page_ = new QWidget;
    page_->setObjectName(QStringLiteral("recordPage"));
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // A child that is a window of its own is placed on the screen, not in this window, and
        // must not become part of the page.
        if (child == menuBar_ || child == statusBar_ || child->isWindow())
            continue;
        // Place and visibility are read before the change of parent and given back after it.
        // Without that, a fetch button hidden by the mode could not be told from one hidden by the
        // move.
        const QRect geometry = child->geometry();
        const bool hidden = child->isHidden();
        child->setParent(page_); // hides it
        // With a menu bar 22 high, a field at y 31 in the window lands at y 9 on the page.
        child->setGeometry(geometry.translated(0, -pageTop_));
        child->setHidden(hidden);
    }
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setObjectName(QStringLiteral("recordScrollArea"));
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidget(page_);
    scrollArea_->lower();
    setMinimumSize(DesignScale(font()).size(320, 240));
    boundToScreen(*this);
    // The size and place the user gave the window last time, kept on the screens there are now.
    placed_ = WindowPlacement::restore(this, kPlacementKey);
}

GV010000::~GV010000() {
    // A save whose row is being stored finishes after the window, and settles its files then.
    if (save_->isRunning() && save_->isStoring()) {
        // Without a parent the save is not deleted along with the window's children. It then
        // deletes itself once finished. A save that is still downloading is not released here and
        // ends with the window.
        save_->setParent(nullptr);
        connect(save_, &RecordSave::finished, save_, &QObject::deleteLater);
    }
}

bool GV010000::isFetchMode() const {
    return mode_->fetches();
}

void GV010000::buildWindow() {
    const DesignScale scale(font());

    menuBar_ = new QMenuBar(this);
    QMenu* fileMenu = menuBar_->addMenu(QStringLiteral("ファイル(&F)"));
    fileMenu->setToolTipsVisible(true);
    saveAction_ = fileMenu->addAction(RecordIcons::saveToDatabase(), QStringLiteral("DBに保存(&S)"));
    saveAction_->setObjectName(QStringLiteral("saveAction"));
    saveAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    saveAction_->setToolTip(QStringLiteral("現在の項目をDBに保存します"));
    connect(saveAction_, &QAction::triggered, this, &GV010000::dbSave);
    // The shortcut works while the menu is closed, and stops with the action while work runs.
    addAction(saveAction_);
    fileMenu->addSeparator();
    QAction* itemPageAction = fileMenu->addAction(QStringLiteral("オークションページを開く(&W)"));
    itemPageAction->setObjectName(QStringLiteral("itemPageAction"));
    itemPageAction->setToolTip(QStringLiteral("このオークションのページをブラウザで開きます"));
    connect(itemPageAction, &QAction::triggered, this, &GV010000::openItemPage);
    fileMenu->addSeparator();
    closeAction_ = fileMenu->addAction(QStringLiteral("閉じる(&X)"));
    closeAction_->setToolTip(QStringLiteral("この画面を閉じます"));
    closeAction_->setObjectName(QStringLiteral("closeAction"));
    connect(closeAction_, &QAction::triggered, this, &QDialog::close);
    imagesAction_ = menuBar_->addAction(QStringLiteral("画像(&P)"));
    imagesAction_->setObjectName(QStringLiteral("imagesAction"));
    imagesAction_->setToolTip(QStringLiteral("画像を元のサイズで表示します"));
    connect(imagesAction_, &QAction::triggered, this, &GV010000::showImages);
    // A menu bar shows no tooltips of its own; "画像(&P)" sits on the bar itself.
    menuBar_->installEventFilter(this);

    // Top row.
    auctionIdLabel_ = new QLabel(QStringLiteral("オークションID"), this);
    auctionIdEdit_ = lineEdit(this, "auctionIdEdit", 100);
    auctionIdLabel_->setBuddy(auctionIdEdit_);
    fetchButton_ = new QPushButton(QStringLiteral("取得"), this);
    fetchButton_->setObjectName(QStringLiteral("fetchButton"));
    fetchButton_->setAutoDefault(false);
    connect(fetchButton_, &QPushButton::clicked, this, &GV010000::getAuction);
    // The title has a row of its own across the window: a long title reads whole.
    auto* titleLabel = new QLabel(QStringLiteral("商品タイトル"), this);
    titleEdit_ = lineEdit(this, "titleEdit", -1, true);
    titleLabel->setBuddy(titleEdit_);
    titleLabel->setGeometry(scale.rect(12, 59, 90, 12));
    titleLabel->adjustSize();
    titleEdit_->setGeometry(scale.rect(103, 56, kClientWidth - 103 - 12, kRowHeight));
    saveButton_ = new QPushButton(RecordIcons::saveToDatabase(), QStringLiteral("保存(&S)"), this);
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setToolTip(QStringLiteral("現在の項目をDBに保存します (Ctrl+S)"));
    saveButton_->setAutoDefault(false);
    connect(saveButton_, &QPushButton::clicked, this, &GV010000::dbSave);

    // Left: the record's data.
    infoTabs_ = new QTabWidget(this);
    auto* basicPage = new QWidget;
    auto* otherPage = new QWidget;
    infoTabs_->addTab(basicPage, QStringLiteral("基本情報"));
    infoTabs_->addTab(otherPage, QStringLiteral("その他"));
    progressGroup_ = new ProgressGroup;
    infoTabs_->addTab(progressGroup_, QStringLiteral("進捗"));
    // A saved record has its auction ID (perhaps a new one, which its progress followed).
    connect(this, &GV010000::recordSaved, progressGroup_, [this](const QString& path) {
        progressGroup_->bind(path, auctionID, RegisterAccess::probe(path) != RegisterAccess::Kind::Writable);
    });
    infoTabs_->setGeometry(scale.rect(0, 78, 370, 444));

    itemGroup_ = new QGroupBox(QStringLiteral("商品情報"), basicPage);
    itemGroup_->setGeometry(scale.rect(0, 3, 356, 229));
    sellerIdEdit_ = lineEdit(this, "sellerIdEdit", 100, true);
    locationEdit_ = lineEdit(this, "locationEdit", 100, true);
    priceEdit_ = amountEdit(this, "priceEdit", 20);
    bidsEdit_ = lineEdit(this, "bidsEdit", 10000, true);
    initPriceEdit_ = lineEdit(this, "initPriceEdit", 20, true);
    startTimeEdit_ = lineEdit(this, "startTimeEdit", -1, true);
    endTimeEdit_ = lineEdit(this, "endTimeEdit", -1, true);
    bidOrBuyEdit_ = lineEdit(this, "bidOrBuyEdit", 20, true);
    layOutGroup(itemGroup_,
                {{QStringLiteral("出品者ID"), sellerIdEdit_, 121},
                 {QStringLiteral("出品地域"), locationEdit_, 121},
                 {QStringLiteral("現在（落札）価格"), priceEdit_, 100},
                 {QStringLiteral("入札数"), bidsEdit_, 100},
                 {QStringLiteral("開始価格"), initPriceEdit_, 100},
                 {QStringLiteral("開始日時"), startTimeEdit_, 121},
                 {QStringLiteral("終了日時"), endTimeEdit_, 121},
                 {QStringLiteral("希望落札価格"), bidOrBuyEdit_, 100}},
                20, 25, scale);

    sellerGroup_ = new QGroupBox(QStringLiteral("出品者情報"), basicPage);
    sellerGroup_->setGeometry(scale.rect(0, 237, 356, 179));
    postNumEdit_ = lineEdit(this, "postNumEdit");
    addressEdit_ = lineEdit(this, "addressEdit");
    nameEdit_ = lineEdit(this, "nameEdit");
    telEdit_ = lineEdit(this, "telEdit");
    otherEdit_ = new QPlainTextEdit(this);
    otherEdit_->setObjectName(QStringLiteral("otherEdit"));
    otherEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    otherEdit_->setTabChangesFocus(true);
    layOutGroup(sellerGroup_,
                {{QStringLiteral("〒"), postNumEdit_, 100},
                 {QStringLiteral("住所"), addressEdit_, 284},
                 {QStringLiteral("名前"), nameEdit_, 154},
                 {QStringLiteral("電話"), telEdit_, 133},
                 {QStringLiteral("備考"), otherEdit_, 284, 46}},
                20, 25, scale);

    accountGroup_ = new QGroupBox(QStringLiteral("会計"), otherPage);
    accountGroup_->setGeometry(scale.rect(4, 15, 352, 142));
    settlementPriceEdit_ = lineEdit(this, "settlementPriceEdit", -1, true);
    settlementPriceEdit_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    settlementPriceEdit_->setText(QStringLiteral("0"));
    feeEdit_ = amountEdit(this, "feeEdit");
    shippingEdit_ = amountEdit(this, "shippingEdit");
    totalLabel_ = new QLabel(QStringLiteral("-"), this);
    totalLabel_->setObjectName(QStringLiteral("totalLabel"));
    totalLabel_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    const QString yen = QStringLiteral("円");
    layOutGroup(accountGroup_,
                {{QStringLiteral("落札価格"), settlementPriceEdit_, 100, kRowHeight, yen},
                 {QStringLiteral("振込手数料"), feeEdit_, 100, kRowHeight, yen},
                 {QStringLiteral("送料"), shippingEdit_, 100, kRowHeight, yen},
                 {QStringLiteral("合計"), totalLabel_, 100, kRowHeight, yen}},
                24, 28, scale);

    connect(priceEdit_, &QLineEdit::textChanged, this, &GV010000::priceChanged);
    connect(feeEdit_, &QLineEdit::textChanged, this, &GV010000::calcuTotalPrice);
    connect(shippingEdit_, &QLineEdit::textChanged, this, &GV010000::calcuTotalPrice);

    // Right: the item's images.
    imageTabs_ = makeImageTabs(this, pictureBoxes_);
    imageTabs_->setGeometry(scale.rect(372, 78, 631, 444));
    if (mode_->takesLocalImages()) {
        localImages_ = new LocalImages(this, imageTabs_, pictureBoxes_);
        auto* imageMenu = new QMenu(QStringLiteral("画像ファイル(&I)"), menuBar_);
        imageMenu->setObjectName(QStringLiteral("imageFileMenu"));
        imageMenu->setToolTipsVisible(true);
        localImages_->addActions(imageMenu);
        menuBar_->insertMenu(imagesAction_, imageMenu);
    }

    // Bottom: the description, growing with the window.
    descriptionLabel_ = new QLabel(QStringLiteral("商品説明"), this);
    descriptionView_ = new DescriptionView(this);
    descriptionView_->setObjectName(QStringLiteral("descriptionView"));

    statusBar_ = new QStatusBar(this);
    progressBar_ = new QProgressBar;
    progressBar_->setObjectName(QStringLiteral("progressBar"));
    progressBar_->setRange(0, 0); // moving without a value
    progressBar_->setFixedSize(scale.size(100, 16));
    progressBar_->setTextVisible(false);
    fetchingLabel_ = new QLabel(QStringLiteral("取得中..."));
    fetchingLabel_->setObjectName(QStringLiteral("fetchingLabel"));
    savingLabel_ = new QLabel(QStringLiteral("DB保存中..."));
    savingLabel_->setObjectName(QStringLiteral("savingLabel"));
    statusBar_->addWidget(progressBar_);
    statusBar_->addWidget(fetchingLabel_);
    statusBar_->addWidget(savingLabel_);
    progressBar_->hide();
    fetchingLabel_->hide();
    savingLabel_->hide();

    save_ = new RecordSave(this);
    connect(save_, &RecordSave::finished, this, &GV010000::saveFinished);

    RecordWidgets widgets;
    widgets.auctionId = auctionIdEdit_;
    widgets.title = titleEdit_;
    widgets.sellerId = sellerIdEdit_;
    widgets.location = locationEdit_;
    widgets.price = priceEdit_;
    widgets.bids = bidsEdit_;
    widgets.initPrice = initPriceEdit_;
    widgets.startTime = startTimeEdit_;
    widgets.endTime = endTimeEdit_;
    widgets.bidOrBuy = bidOrBuyEdit_;
    widgets.postNum = postNumEdit_;
    widgets.address = addressEdit_;
    widgets.name = nameEdit_;
    widgets.tel = telEdit_;
    widgets.other = otherEdit_;
    widgets.settlementPrice = settlementPriceEdit_;
    widgets.fee = feeEdit_;
    widgets.shipping = shippingEdit_;
    widgets.total = totalLabel_;
    widgets.descriptionView = descriptionView_;
    widgets.pictures = pictureBoxes_;
    widgets.infoTabs = infoTabs_;
    form_ = std::make_unique<RecordForm>(widgets);
    // The empty fields are what changes are told against until a record is shown.
    form_->markSaved(form_->record());

    auctionIdLabel_->setGeometry(scale.rect(12, 34, 90, 12));
    auctionIdLabel_->adjustSize();
    auctionIdEdit_->setGeometry(scale.rect(103, 31, 100, kRowHeight));
    fetchButton_->setGeometry(scale.rect(209, 29, 75, 23));
    saveButton_->setGeometry(scale.rect(290, 29, 75, 23));
    descriptionLabel_->setGeometry(scale.rect(11, 530, 60, 12));
    descriptionLabel_->adjustSize();

    resize(scale.size(kClientWidth, kClientHeight));
    auctionIdEdit_->setFocus();
}

// Does by hand what a layout would do: the bars go to the top and bottom edges, the scroll area
// between them, and the description takes the height left over. It runs on each resize and show,
// and when the description becomes editable.
void GV010000::placeControls() {
    const DesignScale scale(font());
    const int menuHeight = menuBar_->sizeHint().height();
    menuBar_->setGeometry(0, 0, width(), menuHeight);
    const int statusHeight = std::max(scale.y(kStatusHeight), statusBar_->sizeHint().height());
    statusBar_->setGeometry(0, height() - statusHeight, width(), statusHeight);
    // Until scrollContent() has run there is no page, and placing the bars is all there is to do.
    if (!scrollArea_)
        return;
    scrollArea_->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight - statusHeight));
    // The page fills the area and grows the description with it; below its designed smallest
    // size (the description a few lines high) it scrolls instead.
    const QSize viewport = scrollArea_->maximumViewportSize();
    // At scale 1 with both bars 22 high this is 1003 by 545 + 25 + 40 - 22 - 22 = 566, which
    // leaves the description 40 high. The status bar is taken off because it lies outside the
    // page.
    const QSize smallest(scale.x(kClientWidth),
                         scale.y(kDescriptionTop + kDescriptionBottomGap + 40) - pageTop_ - statusHeight);
    QSize pageSize = viewport.expandedTo(smallest);
    // A scroll bar the page needs takes room from the other direction.
    const int bar = scrollArea_->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scrollArea_);
    // maximumViewportSize() counts as if no scroll bar were shown. With a viewport of 900 by 700
    // and bars 16 thick, the page is 1003 wide and needs a horizontal bar, so its height becomes
    // 684; left at 700 it would call for a vertical bar too.
    if (pageSize.width() > viewport.width())
        pageSize.setHeight(std::max(smallest.height(), viewport.height() - bar));
    if (pageSize.height() > viewport.height())
        pageSize.setWidth(std::max(smallest.width(), viewport.width() - bar));
    // The scroll area does not resize its widget by itself here, so the size worked out above has
    // to be set on the page.
    page_->resize(pageSize);
    const int top = scale.y(kDescriptionTop) - pageTop_;
    // The designed gap is measured from the bottom of the window, status bar included. For a page
    // 566 high and a status bar of 22 this gives 566 + 22 - 25 = 563, 3 above the page's end. A
    // status bar taller than the gap uses it up, and the description then reaches the page's end.
    const int bottom =
        pageSize.height() + statusHeight - std::max(scale.y(kDescriptionBottomGap), statusHeight);
    descriptionView_->setGeometry(0, top, pageSize.width(), std::max(0, bottom - top));
    if (descriptionEdit_)
        descriptionEdit_->setGeometry(descriptionView_->geometry());
}

bool GV010000::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar_ && event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        QAction* action = menuBar_->actionAt(help->pos());
        // An action without a tooltip of its own answers with its text, so entries that open a
        // menu are left out; otherwise the menu names would pop up as tooltips of themselves.
        if (action && !action->menu() && !action->toolTip().isEmpty())
            QToolTip::showText(help->globalPos(), action->toolTip(), menuBar_,
                               menuBar_->actionGeometry(action));
        else
            QToolTip::hideText();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void GV010000::keyPressEvent(QKeyEvent* event) {
    // Enter in the auction ID box fetches; elsewhere it presses no button of the window.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        event->accept();
        if (auctionIdEdit_->hasFocus() && mode_->fetches())
            getAuction();
        return;
    }
    // Esc closes like the close box, asking first when something was changed.
    QDialog::keyPressEvent(event);
}

void GV010000::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    placeControls();
}

void GV010000::showEvent(QShowEvent* event) {
    // At first as designed, in the font the window has now that it is polished, but never
    // larger than the screen.
    if (!sized_ && !placed_) {
        // Set once, so that a window hidden and shown again keeps the size the user gave it in
        // between.
        sized_ = true;
        resize(DesignScale(font()).size(kClientWidth, kClientHeight));
        boundToScreen(*this);
    }
    QDialog::showEvent(event);
    // A dialog can be shown again after done(), and completions have to reach the widgets again
    // from then on.
    closed_ = false;
    placeControls();
    auctionIdEdit_->setFocus();
}

// Decides whether done() asks before closing. Pictures chosen from the disk are counted apart,
// because localImages_ keeps those changes itself.
bool GV010000::hasUnsavedChanges() const {
    // Before a fetch there is nothing a save could store.
    if (mode_->fetches() && !fetched_)
        return false;
    return form_->changed() || (localImages_ && localImages_->hasChanges());
}

// The close box, Esc and the menu's close entry all arrive here through QDialog::reject().
// Returning without calling QDialog::done() leaves the window visible, which makes Qt ignore the
// close.
void GV010000::done(int result) {
    if (save_->isDownloading() && !confirmStopSave())
        return;
    // While a row is being stored the question is left out: the save under way goes on after the
    // window has closed.
    if (!save_->isRunning() && hasUnsavedChanges()) {
        MessageRequest question;
        question.text = QStringLiteral("変更が保存されていません。\n閉じる前に保存しますか？");
        question.caption = kConfirm;
        question.buttons = Msg::Buttons::YesNoCancel;
        question.icon = Msg::Icon::Question;
        question.buttonTexts = {QStringLiteral("保存"), QStringLiteral("破棄"), QStringLiteral("キャンセル")};
        switch (UserDialogs::instance().message(this, question)) {
        case Msg::Answer::Yes:
            // The window closes once the save has stored the row; a save given up keeps it open.
            closeAfterSave_ = true;
            // The flag is set before this call because a save given up within it clears the flag
            // in abortSave(). Set afterwards, it would stay and close the window after some later
            // save.
            dbSave();
            return;
        case Msg::Answer::No:
            break;
        default:
            return;
        }
    }
    // A running fetch is cancelled and its transfer stops; its completion finds the window
    // closed. The downloads of a save stop here, so no row is stored for them. A row already
    // being stored is stored on its own.
    closed_ = true;
    WindowPlacement::save(this, kPlacementKey);
    // closed_ is already true at this point, so a completion brought about by the cancel or the
    // abort leaves the widgets alone.
    if (fetchWorker_)
        fetchWorker_->cancelAsync();
    save_->abort();
    QDialog::done(result);
}

// Answers true when the user chose to stop. The save is held while the question is open, and
// abort() comes before the hold is lifted, so that a stopped save does not get to go on in
// between.
bool GV010000::confirmStopSave() {
    save_->setHeld(true);
    const bool stop = showMessage(this, QStringLiteral("保存中です。中止しますか？"), kConfirm,
                                  Msg::Buttons::YesNo, Msg::Icon::Question) == Msg::Answer::Yes;
    if (stop)
        save_->abort();
    save_->setHeld(false);
    return stop;
}

void GV010000::setBusy(bool busy) {
    busy_ = busy;
    menuBar_->setEnabled(!busy);
    saveAction_->setEnabled(!busy);
    saveButton_->setEnabled(!busy);
    imagesAction_->setEnabled(!busy);
    fetchButton_->setEnabled(!busy);
    if (localImages_)
        localImages_->setEnabled(!busy);
}

// Replaces the description view by a box for plain text. There is no way back, and a second call
// does nothing.
void GV010000::useDescriptionEdit() {
    if (descriptionEdit_)
        return;
    descriptionEdit_ = new QPlainTextEdit(this);
    descriptionEdit_->setObjectName(QStringLiteral("descriptionEdit"));
    descriptionEdit_->setTabChangesFocus(true);
    descriptionEdit_->setPlaceholderText(QStringLiteral("商品説明（入力したとおりに保存されます）"));
    descriptionView_->hide();
    // From here on the form knows the box; when loading a record this must happen before
    // form_->show(), so that the text is put into it.
    form_->setDescriptionEdit(descriptionEdit_);
    placeControls();
}

// ---- Edit-mode loading ----

void GV010000::loadRecord(const Command& command) {
    DbMNG store;
    store.setDbFilePath(dbFilePath);
    store.setCommand(command);
    // A failed search, no row, or a row with too few columns leaves the form as it was built and
    // hasRecord_ untouched. Of several rows the first is used.
    if (!store.searchDB() || store.getList().empty() || store.getList().front().size() < DbMNG::CULUM_MAX_NUM)
        return;
    Gavelord record = DbMNG::recordOf(store.getList().front());

    // A name whose file is gone is not kept: the picture box shows nothing for it.
    const std::optional<QString> folder = ImageFiles::folderOf(dbFilePath);
    ImageList images = record.getImageList().value_or(ImageList{});
    for (OptText& name : images) {
        // Without a name or without a folder there is no path, and the name is dropped just like
        // one whose file is missing.
        const std::optional<QString> path =
            name && folder ? ImageFiles::pathInFolder(*folder, *name) : std::nullopt;
        if (!path || !QFileInfo(*path).isFile())
            name.reset();
    }
    record.setImageList(images);
    // A description typed by hand is corrected as text; one from the service stays as it came.
    const QString html = record.getDescription().value_or(QString());
    // Turns the HTML into plain text and back. If the result equals the original, the HTML held
    // nothing but text and can be edited without loss. A description with bold words or a table
    // comes back different and keeps the view.
    if (RecordForm::descriptionHtml(QTextDocumentFragment::fromHtml(html).toPlainText()) == html)
        useDescriptionEdit();
    // The folder comes before show(), as in the copying constructor and in saveFinished(), so that
    // the record's bare picture names are looked up in the right place.
    form_->setImageFolder(folder.value_or(QString()));
    form_->show(record);
    auctionID = record.getAuctionID().value_or(QString());
    hasRecord_ = true;
}

// ---- Settlement sum ----

void GV010000::priceChanged(const QString& text) {
    if (text.isEmpty()) {
        // AmountEdit empties a "0" on entry, but for the price this puts it back at once. Typing
        // still works, since AmountEdit lets the first digit replace a lone "0". The inner call
        // does the copying and summing with "0", and the outer one must return so as not to copy
        // the empty text over it.
        priceEdit_->setText(QStringLiteral("0")); // its own change reaction copies and sums
        return;
    }
    settlementPriceEdit_->setText(text);
    calcuTotalPrice();
}

void GV010000::calcuTotalPrice() {
    // When the three texts give no sum, the label keeps the one it showed before.
    if (const std::optional<QString> sum =
            SettlementSum::total(settlementPriceEdit_->text(), feeEdit_->text(), shippingEdit_->text()))
        totalLabel_->setText(*sum);
}

// ---- Fetch ----

void GV010000::getAuction() {
    if (busy_ || !mode_->fetches())
        return;
    setBusy(true);
    gavelord.reset();
    fetched_.reset();

    const QString id = auctionIdEdit_->text(); // sent as typed, blanks included
    if (id.isEmpty()) {
        showMessage(this, QStringLiteral("オークションIDを入力してください。"), kWarning, Msg::Buttons::Ok,
                    Msg::Icon::Warning);
        setBusy(false);
        return;
    }
    const QString problem = Settings::serviceProblem();
    if (!problem.isEmpty()) {
        // The settings window is one button away; the fetch is tried again by the user.
        MessageRequest warning{problem, kWarning, Msg::Buttons::OkCancel, Msg::Icon::Warning};
        warning.buttonTexts = {QStringLiteral("設定を開く…"), QStringLiteral("閉じる")};
        const bool openSettings = UserDialogs::instance().message(this, warning) == Msg::Answer::Ok;
        setBusy(false);
        if (openSettings) {
            GV000400 settings(this);
            settings.exec();
        }
        return;
    }

    // The client is made and used on the worker thread, where its network objects live; the
    // record comes back through the job, read here only after the completion.
    auto job = std::make_shared<FetchJob>();
    job->auctionID = id;
    progressBar_->show();
    fetchingLabel_->show();
    fetchWorker_ = BackgroundWorker::start(
        this,
        [job](WorkerContext& context) {
            GetAuInfo client;
            // Closing the window cancels the worker; the transfer stops with it.
            client.setCancelCheck([&context] { return context.cancellationPending(); });
            try {
                if (!client.getAuction(job->auctionID))
                    return client.wasCancelled() ? WorkResult::cancelled() : WorkResult::error(kNoRecordRead);
            } catch (const ServiceError& error) {
                return WorkResult::error(error.message());
            }
            job->record = client.getGavelord();
            return WorkResult::done();
        },
        [this, job](const WorkResult& result) {
            fetchWorker_ = nullptr;
            if (!closed_)
                auctionFetched(result, *job);
        });
}

void GV010000::auctionFetched(const WorkResult& result, const FetchJob& job) {
    fetchingLabel_->hide();
    if (!result.isDone() || !job.record) {
        const QString reason = result.isError() ? result.message : kNoRecordRead;
        showMessage(this,
                    QStringLiteral("オークション情報取得中にエラーが発生しました。\n") + reason +
                        QStringLiteral("\nオークションIDが無効の可能性もあります。"),
                    kError, Msg::Buttons::Ok, Msg::Icon::Warning);
    } else {
        const Gavelord& fetched = *job.record;
        // The item's data as fetched, beside what the user has typed already; the times follow.
        Gavelord shown = form_->record();
        for (const RecordColumn& column : RecordColumns::all())
            if (column.source == ColumnSource::Item && column.kind != ColumnKind::Time)
                column.write(shown, column.read(fetched));
        shown.setOrg_totalPrice(std::nullopt); // summed anew from the fetched price

        // An unreadable start time leaves both time fields as they were.
        QString problem;
        const QTimeZone zone = ServiceTime::displayZone();
        if (const std::optional<QString> start =
                ServiceTime::toDisplay(fetched.getStarttime(), zone, &problem)) {
            shown.setStarttime(*start);
            if (const std::optional<QString> end =
                    ServiceTime::toDisplay(fetched.getEndtime(), zone, &problem))
                shown.setEndtime(*end);
            else
                traceLine(QStringLiteral("end time of the auction: ") + problem);
        } else {
            traceLine(QStringLiteral("start time of the auction: ") + problem);
        }
        form_->show(shown);
        // The total is the sum of the fetched price and what the user typed.
        calcuTotalPrice();
        form_->markSaved(form_->record());
        gavelord = fetched;
        fetched_ = fetched;
        // Another auction: its save adds a row of its own.
        savedHere_ = false;
        showMessage(this, QStringLiteral("取得完了！"), QString(), Msg::Buttons::Ok, Msg::Icon::None);
    }
    progressBar_->hide();
    setBusy(false);
}

// ---- Save ----

void GV010000::dbSave() {
    if (busy_)
        return;
    setBusy(true);
    // A new record saved once is a stored row now: a correction replaces that row.
    const std::optional<RecordSave::Request> request =
        savedHere_ && !mode_->editsStoredRow() ? RecordMode::editMode()->save(*this) : mode_->save(*this);
    if (request)
        startSave(*request);
    else
        abortSave();
}

std::array<std::optional<RecordSave::NewPicture>, 3> GV010000::localPictures(ImageList& kept,
                                                                             QStringList& dropped) const {
    std::array<std::optional<RecordSave::NewPicture>, 3> pictures;
    if (!localImages_)
        return pictures;
    for (int n = 0; n < 3; ++n) {
        const LocalImages::Change change = localImages_->change(n);
        if (change == LocalImages::Change::None)
            continue;
        OptText& name = kept[size_t(n)];
        if (name && !name->isEmpty())
            dropped << *name;
        name.reset();
        if (change == LocalImages::Change::Replaced)
            pictures[size_t(n)] = RecordSave::NewPicture{
                localImages_->image(n), {}, {}, localImages_->bytes(n), localImages_->extension(n)};
    }
    return pictures;
}

bool GV010000::chooseDatabaseFile() {
    if (!openDatabase_.isEmpty() && QFileInfo(openDatabase_).isFile()) {
        dbFilePath = openDatabase_;
        return true;
    }
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("作成するDBの保存先を指定してください");
    request.filter = DialogFolders::registerFilter();
    const QString proposed = dbFilePath.isEmpty() ? openDatabase_ : dbFilePath;
    request.initialPath = proposed.isEmpty() ? QStringLiteral("Default.gvb") : QFileInfo(proposed).fileName();
    request.confirmOverwrite = false; // an existing file gets the record added
    const std::optional<QString> chosen =
        DialogFolders::choose(this, request, DialogFolders::Register,
                              proposed.isEmpty() ? QString() : QFileInfo(proposed).absolutePath());
    if (!chosen)
        return false;
    if (chosen->isEmpty()) {
        showMessage(this, QStringLiteral("DBファイルパスが取得できません。"), kWarning, Msg::Buttons::Ok,
                    Msg::Icon::Warning);
        return false;
    }
    if (!DemoFolder::confirmRegisterPlace(this, withFilterSuffix(*chosen, request.filter)))
        return false;
    dbFilePath = withFilterSuffix(*chosen, request.filter);
    return true;
}

// Expects busy_ to be set already, as dbSave() does before handing over to the mode. The progress
// shown here is taken down by saveFinished().
void GV010000::startSave(const RecordSave::Request& request) {
    progressBar_->show();
    savingLabel_->show();
    save_->start(request);
}

void GV010000::saveFinished(const WorkResult& result) {
    // A register saved into is one of the recent files, also when the window has closed since.
    if (!result.isError())
        RecentFiles::add(dbFilePath);
    if (closed_)
        return;
    progressBar_->hide();
    savingLabel_->hide();
    if (result.isError()) {
        closeAfterSave_ = false;
        showMessage(this, result.message, kError, Msg::Buttons::Ok, Msg::Icon::Error);
        setBusy(false);
        return;
    }
    // The row replaced by its rowid is stored under its auction ID now, like any other.
    rowId_.reset();
    const Gavelord& saved = save_->saved();
    gavelord = saved;
    auctionID = saved.getAuctionID().value_or(QString());
    if (localImages_)
        localImages_->clearChanges();
    form_->setImageFolder(ImageFiles::folderOf(dbFilePath).value_or(QString()));
    form_->show(saved);
    savedHere_ = true;
    // The register saved into is the one this window works in from now on.
    openDatabase_ = dbFilePath;
    setBusy(false);
    emit recordSaved(dbFilePath);
    const QString notes = save_->notes();
    showMessage(this, QStringLiteral("保存しました。") + (notes.isEmpty() ? QString() : u'\n' + notes),
                QString(), Msg::Buttons::Ok, notes.isEmpty() ? Msg::Icon::None : Msg::Icon::Information);
    if (std::exchange(closeAfterSave_, false))
        done(QDialog::Accepted);
}

// The way out for a save given up before startSave(), which is why the saving label needs no
// hiding. A close that was waiting for the save is dropped as well, and the window stays open.
void GV010000::abortSave() {
    closeAfterSave_ = false;
    progressBar_->hide();
    setBusy(false);
}

// ---- Image viewer ----

void GV010000::showImages() {
    const std::optional<ImageList>& images = form_->shown().getImageList();
    // A list can be present with all its places empty, so the names themselves are looked at.
    const bool any = images && std::any_of(images->begin(), images->end(),
                                           [](const OptText& name) { return name && !name->isEmpty(); });
    if (!any) {
        showMessage(this, QStringLiteral("画像がありません。"), kConfirm, Msg::Buttons::Ok,
                    Msg::Icon::Warning);
        return;
    }
    // Saved records name their images bare: the viewer looks for them beside the database file.
    const QString folder =
        dbFilePath.isEmpty() ? QString() : ImageFiles::folderOf(dbFilePath).value_or(QString());
    // Made without a parent, so it stays usable beside this modal window and can outlive it.
    // Nothing else owns it, hence the deletion on close.
    auto* viewer = new GV010100(*images, folder);
    viewer->setAttribute(Qt::WA_DeleteOnClose);
    viewer->setWindowIcon(windowIcon());
    viewer->show();
}

// ---- Item page ----

void GV010000::openItemPage() {
    // Blanks around the ID are dropped for the page, while getAuction() sends the text just as
    // typed.
    ItemPage::open(this, auctionIdEdit_->text().trimmed());
}
