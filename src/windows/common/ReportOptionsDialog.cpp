/*
 * Builds the form from a request and reads the user's choices back as a ReportOptions. The
 * constructor creates and fills the widgets, checks one radio button, and only then connects the
 * change signals and calls updateFields() once by hand. From there each toggle or date change goes
 * through updateFields(), which enables the fields of the checked choice and the output button.
 * options() reads the widgets anew at each call, so it works after the window has closed, as long
 * as the dialog object lives.
 */
#include "windows/common/ReportOptionsDialog.h"

#include "windows/common/DesignScale.h"
#include "windows/common/UserDialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

ReportOptionsDialog::ReportOptionsDialog(const ReportOptionsRequest& request, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("レポート出力"));
    const ReportOptions& initial = request.initial;

    title_ = new QLineEdit(initial.title, this);
    title_->setObjectName(QStringLiteral("titleEdit"));
    title_->setPlaceholderText(ReportOptions::kDefaultTitle);
    title_->setMaxLength(200);

    auto* period = new QGroupBox(QStringLiteral("対象（終了日時）"), this);
    shown_ = new QRadioButton(QStringLiteral("表示している行すべて(&A)"), period);
    shown_->setObjectName(QStringLiteral("shownRadio"));
    year_ = new QRadioButton(QStringLiteral("年(&Y):"), period);
    year_->setObjectName(QStringLiteral("yearRadio"));
    dates_ = new QRadioButton(QStringLiteral("日付(&D):"), period);
    dates_->setObjectName(QStringLiteral("datesRadio"));
    // The group gives one buttonToggled signal for all three choices. Changing the choice sends it
    // twice, once for the button going off and once for the one going on, so its receiver must
    // bear being run twice.
    auto* group = new QButtonGroup(this);
    for (QRadioButton* b : {shown_, year_, dates_})
        group->addButton(b);

    years_ = new QComboBox(period);
    years_->setObjectName(QStringLiteral("yearBox"));
    for (const int y : request.years)
        years_->addItem(QStringLiteral("%1年").arg(y), y);
    // findData() gives -1 for a year that is not in the list, and the last entry is taken, the
    // newest since the years come oldest first: with 2021, 2022, 2023 and an initial 2019 the
    // index is 2. An empty list gives 0 - 1 = -1, which means no selection.
    const int at = years_->findData(initial.year);
    years_->setCurrentIndex(at >= 0 ? at : years_->count() - 1);

    const auto dateEdit = [&](const QString& name, const QDate& date) {
        auto* edit = new QDateEdit(date, period);
        edit->setObjectName(name);
        edit->setDisplayFormat(QStringLiteral("yyyy/MM/dd"));
        edit->setCalendarPopup(true);
        // Never narrower than a whole date beside its button, as the search form's: the box's
        // own measure leaves out part of the button with some styles (the day was cut off).
        edit->setMinimumWidth(std::max(DesignScale(edit->font()).x(100), edit->sizeHint().width()));
        return edit;
    };
    // Each end falls back on its own: a valid first date is kept even when the last one has to
    // come from the request.
    from_ = dateEdit(QStringLiteral("fromEdit"), initial.from.isValid() ? initial.from : request.firstDay);
    to_ = dateEdit(QStringLiteral("toEdit"), initial.to.isValid() ? initial.to : request.lastDay);

    auto* periodLayout = new QFormLayout(period);
    periodLayout->addRow(shown_);
    periodLayout->addRow(year_, years_);
    auto* range = new QHBoxLayout;
    range->addWidget(from_);
    range->addWidget(new QLabel(QStringLiteral("～"), period));
    range->addWidget(to_);
    range->addStretch();
    periodLayout->addRow(dates_, range);

    byYear_ = new QCheckBox(QStringLiteral("年ごとに分けて、年ごとの合計を入れる(&G)"), this);
    byYear_->setObjectName(QStringLiteral("byYearCheck"));
    byYear_->setChecked(initial.byYear);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("出力(&O)"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* form = new QFormLayout;
    auto* titleLabel = new QLabel(QStringLiteral("タイトル(&T):"), this);
    // The &T in the label moves the focus only through a buddy, and addRow() sets one itself only
    // when it is given the label as a string.
    titleLabel->setBuddy(title_);
    form->addRow(titleLabel, title_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(period);
    layout->addWidget(byYear_);
    layout->addStretch();
    layout->addWidget(buttons);

    // A request for a year falls back to all shown rows when there is no year to pick, so the
    // checked button is not one that is disabled just below.
    switch (initial.period) {
    case ReportOptions::Period::Shown:
        shown_->setChecked(true);
        break;
    case ReportOptions::Period::Year:
        (years_->count() > 0 ? year_ : shown_)->setChecked(true);
        break;
    case ReportOptions::Period::Dates:
        dates_->setChecked(true);
        break;
    }
    // No year to choose when no shown row has a readable end time.
    year_->setEnabled(years_->count() > 0);
    connect(group, &QButtonGroup::buttonToggled, this, [this] { updateFields(); });
    connect(from_, &QDateEdit::dateChanged, this, [this] { updateFields(); });
    connect(to_, &QDateEdit::dateChanged, this, [this] { updateFields(); });
    updateFields();
    title_->setFocus();
    title_->selectAll();
}

// Equal dates are allowed and mean a single day: 2023/05/14 to 2023/05/14 keeps the button
// enabled, 2023/05/14 to 2023/05/13 disables it. The dates count only while their choice is
// checked, so changing to another choice enables the button again.
void ReportOptionsDialog::updateFields() {
    years_->setEnabled(year_->isChecked());
    from_->setEnabled(dates_->isChecked());
    to_->setEnabled(dates_->isChecked());
    // A range that ends before it begins holds nothing.
    ok_->setEnabled(!dates_->isChecked() || from_->date() <= to_->date());
}

// Only the fields of the checked choice are filled. With the first button checked neither branch
// below runs, and period keeps the default that ReportOptions gives it.
ReportOptions ReportOptionsDialog::options() const {
    ReportOptions o;
    // simplified() trims the ends and turns inner runs of white space into one space, so a title
    // of blanks alone becomes empty and gets the default title.
    o.title = title_->text().simplified();
    if (o.title.isEmpty())
        o.title = ReportOptions::kDefaultTitle;
    if (year_->isChecked() && years_->currentIndex() >= 0) {
        o.period = ReportOptions::Period::Year;
        o.year = years_->currentData().toInt();
    } else if (dates_->isChecked()) {
        o.period = ReportOptions::Period::Dates;
        o.from = from_->date();
        o.to = to_->date();
    }
    o.byYear = byYear_->isChecked();
    return o;
}
