/*
 * Builds the search form, places its controls, and turns the ticked criteria into a stored command
 * and progress choice. Signals tie each check box to its inputs: typing a text ticks its box, and
 * ticking a box enables its date or list fields. decide() drops the previous result, goes through
 * the criteria from top to bottom and accepts only when each ticked one passes. The results stay
 * readable after the form closes, until the next decide() or a cancel clears them.
 */
#include "windows/search/GV000200.h"

#include "store/SearchQuery.h"
#include "windows/common/DesignScale.h"
#include "windows/common/UserDialogs.h"
#include "windows/search/DatePicker.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <algorithm>

namespace {

// The year comes first, so position 0 of the text lies in the year section, where DatePicker
// starts a whole date typed over the old one.
const QString kDateFormat = QStringLiteral("yyyy/MM/dd");

// Today is read once, when the form is built. Later showings of the same form keep that day or
// whatever the user has picked since. The picker starts disabled to match its unticked check box.
DatePicker* makeDatePicker(QWidget* parent, const QString& name) {
    auto* picker = new DatePicker(QDate::currentDate(), parent);
    picker->setObjectName(name);
    picker->setDisplayFormat(kDateFormat);
    // DatePicker sends presses on the button's face to the arrow only while the calendar popup is
    // on.
    picker->setCalendarPopup(true);
    picker->setEnabled(false);
    return picker;
}

QCheckBox* makeCheckBox(QWidget* parent, const QString& caption, const QString& name) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

QLineEdit* makeTextBox(QWidget* parent, const QString& name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    return edit;
}

// An input error of the form; the question icon is the form's own choice for missing texts.
void inputError(QWidget* parent, const QString& text, Msg::Icon icon = Msg::Icon::Question) {
    // Returns nothing, so decide() can show the message and leave in a single return statement.
    showMessage(parent, text, QStringLiteral("入力エラー"), Msg::Buttons::Ok, icon);
}

} // namespace

// The 47 prefectures followed by 海外 for overseas, built on the first call and kept, so the
// reference stays valid. These texts are also search terms: decide() passes the chosen one on as
// it stands, so rewording an entry changes what is searched for.
const QStringList& GV000200::locations() {
    static const QStringList list = {
        QStringLiteral("北海道"),   QStringLiteral("青森県"),   QStringLiteral("岩手県"),
        QStringLiteral("宮城県"),   QStringLiteral("秋田県"),   QStringLiteral("山形県"),
        QStringLiteral("福島県"),   QStringLiteral("茨城県"),   QStringLiteral("栃木県"),
        QStringLiteral("群馬県"),   QStringLiteral("埼玉県"),   QStringLiteral("千葉県"),
        QStringLiteral("東京都"),   QStringLiteral("神奈川県"), QStringLiteral("山梨県"),
        QStringLiteral("長野県"),   QStringLiteral("新潟県"),   QStringLiteral("富山県"),
        QStringLiteral("石川県"),   QStringLiteral("福井県"),   QStringLiteral("岐阜県"),
        QStringLiteral("静岡県"),   QStringLiteral("愛知県"),   QStringLiteral("三重県"),
        QStringLiteral("滋賀県"),   QStringLiteral("京都府"),   QStringLiteral("大阪府"),
        QStringLiteral("兵庫県"),   QStringLiteral("奈良県"),   QStringLiteral("和歌山県"),
        QStringLiteral("鳥取県"),   QStringLiteral("島根県"),   QStringLiteral("岡山県"),
        QStringLiteral("広島県"),   QStringLiteral("山口県"),   QStringLiteral("徳島県"),
        QStringLiteral("香川県"),   QStringLiteral("愛媛県"),   QStringLiteral("高知県"),
        QStringLiteral("福岡県"),   QStringLiteral("佐賀県"),   QStringLiteral("長崎県"),
        QStringLiteral("大分県"),   QStringLiteral("熊本県"),   QStringLiteral("宮崎県"),
        QStringLiteral("鹿児島県"), QStringLiteral("沖縄県"),   QStringLiteral("海外"),
    };
    return list;
}

// The controls are children of the form, which deletes them. The order in which they are created
// is also their tab order, so a new criterion belongs at its place in the sequence.
GV000200::GV000200(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GV000200"));
    setWindowTitle(QStringLiteral("検索フォーム"));
    // A fixed frame with a title but no system menu and no buttons of its own.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    auctionIdBox_ = makeCheckBox(this, QStringLiteral("オークションID"), QStringLiteral("auctionIdBox"));
    auctionIdEdit_ = makeTextBox(this, QStringLiteral("auctionIdEdit"));
    auctionIdEdit_->setMaxLength(50);

    titleBox_ = makeCheckBox(this, QStringLiteral("オークションタイトル"), QStringLiteral("titleBox"));
    titleEdit_ = makeTextBox(this, QStringLiteral("titleEdit"));
    titleNote_ = new QLabel(QStringLiteral("（を含む）"), this);

    sellerBox_ = makeCheckBox(this, QStringLiteral("出品者ID"), QStringLiteral("sellerBox"));
    sellerEdit_ = makeTextBox(this, QStringLiteral("sellerEdit"));

    endDateBox_ = makeCheckBox(this, QStringLiteral("落札日時指定"), QStringLiteral("endDateBox"));
    fromDate_ = makeDatePicker(this, QStringLiteral("fromDate"));
    rangeMark_ = new QLabel(QStringLiteral("～"), this);
    toDate_ = makeDatePicker(this, QStringLiteral("toDate"));

    locationBox_ = makeCheckBox(this, QStringLiteral("出品地域"), QStringLiteral("locationBox"));
    locationCombo_ = new QComboBox(this);
    locationCombo_->setObjectName(QStringLiteral("locationCombo"));
    locationCombo_->setEditable(true);
    // Without this, pressing Enter in the editable box would add the typed text to the list.
    locationCombo_->setInsertPolicy(QComboBox::NoInsert);
    // A typed part of a name is searched as typed, not completed to the first item it begins.
    locationCombo_->setCompleter(nullptr);
    locationCombo_->addItems(locations());
    // Adding items to an empty box selects the first one, so the selection is cleared after
    // addItems(). That empties the edit text too, which is why the prompt is set last.
    locationCombo_->setCurrentIndex(-1);
    locationCombo_->setEditText(QStringLiteral("選択してください"));
    locationCombo_->setEnabled(false);

    progressBox_ = makeCheckBox(this, QStringLiteral("状態"), QStringLiteral("progressBox"));
    progressCombo_ = new QComboBox(this);
    progressCombo_->setObjectName(QStringLiteral("progressCombo"));
    // Every entry but "すべて", which the box left off means.
    progressCombo_->addItems(ProgressChoice::entryTexts().mid(1));
    progressCombo_->setEnabled(false);

    decideButton_ = new QPushButton(QStringLiteral("決定"), this);
    decideButton_->setObjectName(QStringLiteral("decideButton"));
    decideButton_->setDefault(true);
    cancelButton_ = new QPushButton(QStringLiteral("キャンセル"), this);
    cancelButton_->setObjectName(QStringLiteral("cancelButton"));
    // An auto-default button takes over Enter while it has the focus. With this off, Enter stays
    // with 決定.
    cancelButton_->setAutoDefault(false);

    // Typing a criterion means searching by it: its box is ticked as the text is typed.
    for (const auto& criterion : {std::pair{auctionIdEdit_, auctionIdBox_}, std::pair{titleEdit_, titleBox_},
                                  std::pair{sellerEdit_, sellerBox_}}) {
        QCheckBox* box = criterion.second;
        // textEdited reports only the user's own edits, not setText(). Emptying a field leaves its
        // box ticked, and decide() then asks for the missing text.
        connect(criterion.first, &QLineEdit::textEdited, box, [box](const QString& text) {
            if (!text.isEmpty())
                box->setChecked(true);
        });
    }
    // toggled fires only on a change, so these connections do not set the first state; the inputs
    // were disabled by hand above to match boxes that start unticked.
    connect(endDateBox_, &QCheckBox::toggled, fromDate_, &QWidget::setEnabled);
    connect(endDateBox_, &QCheckBox::toggled, toDate_, &QWidget::setEnabled);
    connect(locationBox_, &QCheckBox::toggled, locationCombo_, &QWidget::setEnabled);
    connect(progressBox_, &QCheckBox::toggled, progressCombo_, &QWidget::setEnabled);
    connect(decideButton_, &QPushButton::clicked, this, &GV000200::decide);
    connect(cancelButton_, &QPushButton::clicked, this, &GV000200::reject);

    // A right click on the form or on a check box ends up here, while the text fields still show
    // their own editing menu.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &GV000200::showContextMenu);

    // Comes last because it measures the finished controls by their captions and size hints.
    layOut();
}

std::optional<Command> GV000200::getCommand() const {
    return command_;
}

// Both results are cleared before the base class closes the form, so code told of the closing
// already finds no command.
void GV000200::reject() {
    command_.reset();
    progressChoice_.reset();
    QDialog::reject();
}

void GV000200::closeEvent(QCloseEvent* event) {
    // Not through reject(): only "キャンセル" and Esc drop the command.
    done(QDialog::Rejected);
    event->accept();
}

// Clearing first means that a failed check leaves no result behind, not even that of an earlier
// success. Each failure returns before accept(), so the form stays open and only the first problem
// is reported. The field of an unticked criterion is not looked at, whatever it holds.
void GV000200::decide() {
    command_.reset();
    progressChoice_.reset();
    SearchQuery query;

    if (auctionIdBox_->isChecked()) {
        if (auctionIdEdit_->text().isEmpty())
            return inputError(this, QStringLiteral("オークションIDのチェックボックスがオンになっています。\n"
                                                   "オークションIDを入力してください。"));
        query.auctionIdIs(auctionIdEdit_->text());
    }
    if (titleBox_->isChecked()) {
        if (titleEdit_->text().isEmpty())
            return inputError(this, QStringLiteral("タイトルのチェックボックスがオンになっています。\n"
                                                   "タイトルを入力してください。"));
        query.titleContains(titleEdit_->text());
    }
    if (sellerBox_->isChecked()) {
        if (sellerEdit_->text().isEmpty())
            return inputError(this, QStringLiteral("出品者IDのチェックボックスがオンになっています。\n"
                                                   "出品者IDを入力してください。"));
        query.sellerIs(sellerEdit_->text());
    }
    if (endDateBox_->isChecked()) {
        // Equal dates pass, so a single day can be given. Only a start after the end is refused,
        // such as 2015/02/02 to 2015/02/01.
        if (fromDate_->date() > toDate_->date())
            return inputError(this, QStringLiteral("日付を正しく指定してください！"), Msg::Icon::Warning);
        query.endedBetween(fromDate_->date(), toDate_->date());
    }
    if (locationBox_->isChecked()) {
        if (locationCombo_->currentText().isEmpty())
            return inputError(this, QStringLiteral("出品地域のチェックボックスがオンになっています。\n"
                                                   "出品地域を選択してください。"));
        query.locationContains(locationCombo_->currentText());
    }

    // Set only after the last check, so a half-composed query never reaches command_.
    command_ = query.command();
    // The list leaves out entry 0, so its index is one behind the entry's: the first item, index
    // 0, is entry 1.
    if (progressBox_->isChecked())
        progressChoice_ = ProgressChoice::atEntry(progressCombo_->currentIndex() + 1);
    accept();
}

// Each box that changes emits toggled, so the date and list fields are enabled or disabled along
// with it. Their contents stay.
void GV000200::setAllChecked(bool checked) {
    for (QCheckBox* box : {auctionIdBox_, titleBox_, sellerBox_, endDateBox_, locationBox_, progressBox_})
        box->setChecked(checked);
}

void GV000200::showContextMenu(const QPoint& pos) {
    QMenu menu(this);
    // A QMenu does not show the tool tips of its actions unless told to.
    menu.setToolTipsVisible(true);
    QAction* all = menu.addAction(QStringLiteral("全選択(&S)"));
    all->setToolTip(QStringLiteral("全チェックボックスをチェックします"));
    connect(all, &QAction::triggered, this, [this] { setAllChecked(true); });
    QAction* none = menu.addAction(QStringLiteral("全解除(&D)"));
    none->setToolTip(QStringLiteral("全チェックボックスを解除します"));
    connect(none, &QAction::triggered, this, [this] { setAllChecked(false); });
    // exec() returns only once the menu has closed, so the menu can live on the stack. The
    // position arrives in the form's coordinates and has to be turned into screen coordinates.
    menu.exec(mapToGlobal(pos));
}

// Places the controls at their design positions, scaled to the font. The input column moves
// right when the font's check box captions would reach into it.
void GV000200::layOut() {
    // Runs once, with the font the form has at construction. The worked numbers below take a scale
    // of 1.
    const DesignScale s(font());
    const int gap = s.x(6);

    QList<QCheckBox*> boxes = {auctionIdBox_, titleBox_, sellerBox_, endDateBox_, locationBox_, progressBox_};
    int widestBox = 0;
    for (QCheckBox* box : boxes) {
        box->adjustSize();
        widestBox = std::max(widestBox, box->width());
    }
    // With a widest box of 100, 12 + 100 + 6 = 118 and the design column at 129 stays. With 140
    // the sum is 158, and shift becomes 29 for the controls further right.
    const int inputLeft = std::max(s.x(129), s.x(12) + widestBox + gap);
    const int shift = inputLeft - s.x(129);

    // Rows of check box, input and label share a centre line.
    auto placeRow = [&](QCheckBox* box, int designTop, int height) {
        // A box 15 high in a row of 19 is put 2 below the row's top. The returned top is the
        // row's, not the box's.
        const int top = s.y(designTop);
        box->move(s.x(12), top + (height - box->height()) / 2);
        return top;
    };
    auto placeLabel = [&](QLabel* label, int left, int top, int height) {
        label->adjustSize();
        label->move(left, top + (height - label->height()) / 2);
    };

    // Taking at least the size hint keeps a style with tall edit fields from clipping the text.
    // The three text rows share this height.
    const int lineHeight = std::max(s.y(19), auctionIdEdit_->sizeHint().height());
    int top = placeRow(auctionIdBox_, 10, lineHeight);
    auctionIdEdit_->setGeometry(inputLeft, top, s.x(100), lineHeight);

    top = placeRow(titleBox_, 33, lineHeight);
    titleEdit_->setGeometry(inputLeft, top, s.x(307), lineHeight);
    placeLabel(titleNote_, s.x(442) + shift, top, lineHeight);

    top = placeRow(sellerBox_, 55, lineHeight);
    sellerEdit_->setGeometry(inputLeft, top, s.x(100), lineHeight);

    const int dateHeight = std::max(s.y(19), fromDate_->sizeHint().height());
    const int dateWidth = std::max(s.x(100), fromDate_->sizeHint().width());
    top = placeRow(endDateBox_, 80, dateHeight);
    fromDate_->setGeometry(inputLeft, top, dateWidth, dateHeight);
    // A picker 100 wide ends the sum at 129 + 100 + 8 = 237, so the mark stays at 246. One 120
    // wide pushes it to 257, and the second picker follows the mark in the same way.
    placeLabel(rangeMark_, std::max(s.x(246) + shift, inputLeft + dateWidth + s.x(8)), top, dateHeight);
    const int toLeft = std::max(s.x(278) + shift, rangeMark_->geometry().right() + s.x(8));
    toDate_->setGeometry(toLeft, top, std::max(s.x(95), toDate_->sizeHint().width()), dateHeight);

    const int comboHeight = std::max(s.y(20), locationCombo_->sizeHint().height());
    top = placeRow(locationBox_, 103, comboHeight);
    locationCombo_->setGeometry(inputLeft, top, s.x(121), comboHeight);
    // bottom() is the last pixel inside: a list box 20 high ends at 122, and 122 + 6 gives the
    // design top 128. One 26 high ends at 128 and moves this row to 134, so the check box, already
    // placed for 128, is centred again below.
    top = std::max(placeRow(progressBox_, 128, comboHeight), locationCombo_->geometry().bottom() + s.y(6));
    progressBox_->move(s.x(12), top + (comboHeight - progressBox_->height()) / 2);
    progressCombo_->setGeometry(inputLeft, top, std::max(s.x(121), progressCombo_->sizeHint().width()),
                                comboHeight);

    const int right = std::max(s.x(581), titleNote_->geometry().right() + s.x(12));
    // Both buttons take the size of キャンセル, the longer caption.
    const QSize button(std::max(s.x(75), cancelButton_->sizeHint().width()),
                       std::max(s.y(23), cancelButton_->sizeHint().height()));
    const int buttonTop = std::max(s.y(195), progressCombo_->geometry().bottom() + s.y(24));
    // Placed from the right edge inwards: at a width of 581 and buttons of 75, キャンセル starts at 500
    // and 決定 at 405.
    cancelButton_->setGeometry(right - s.x(6) - button.width(), buttonTop, button.width(), button.height());
    decideButton_->setGeometry(cancelButton_->x() - s.x(20) - button.width(), buttonTop, button.width(),
                               button.height());

    // At design size the height is 195 + 23 + 10 = 228. Anything that grew above has already moved
    // buttonTop, so the form grows with it.
    setFixedSize(right, std::max(s.y(228), buttonTop + button.height() + s.y(10)));
}
