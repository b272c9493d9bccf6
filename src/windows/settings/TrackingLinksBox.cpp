/*
 * Shows the stored switch and company addresses for tracking links and checks them while they are
 * edited. A change to either input runs validate(), which keeps its verdict in valid_ for
 * isValid() and then emits changed(). save() compares the inputs with the stored settings and
 * writes what differs; it does not look at valid_ itself, so isValid() has to be asked first.
 */
#include "windows/settings/TrackingLinksBox.h"

#include "settings/TrackingLinks.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TrackingLinksBox::TrackingLinksBox(QWidget* parent) : QGroupBox(QStringLiteral("追跡番号のページ"), parent) {
    setObjectName(QStringLiteral("trackingLinksBox"));
    enabledBox_ = new QCheckBox(QStringLiteral("記録画面の「追跡」で配送会社のページを開く(&K)"), this);
    enabledBox_->setObjectName(QStringLiteral("trackingEnabledBox"));
    enabledBox_->setChecked(TrackingLinks::enabled());
    addressesEdit_ = new QPlainTextEdit(this);
    addressesEdit_->setObjectName(QStringLiteral("trackingAddressesEdit"));
    addressesEdit_->setPlaceholderText(QStringLiteral("やまびこ便 = https://example.jp/track?no={number}"));
    addressesEdit_->setPlainText(TrackingLinks::format(TrackingLinks::entries()));
    addressesEdit_->setTabChangesFocus(true);
    addressesEdit_->setMaximumHeight(fontMetrics().height() * 5);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("trackingNote"));
    note_->setWordWrap(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(enabledBox_);
    layout->addWidget(addressesEdit_);
    layout->addWidget(note_);

    // Connected only after the stored values are filled in, so filling them sets off no check. The
    // one direct call below sets the note and valid_; its changed() comes before anyone can be
    // connected, so the owner has to read isValid() once itself.
    connect(enabledBox_, &QCheckBox::toggled, this, &TrackingLinksBox::validate);
    connect(addressesEdit_, &QPlainTextEdit::textChanged, this, &TrackingLinksBox::validate);
    validate();
}

void TrackingLinksBox::validate() {
    addressesEdit_->setEnabled(enabledBox_->isChecked());
    QString wrongLine;
    const QStringList lines = addressesEdit_->toPlainText().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Blank lines are passed over, so an empty list counts as valid even when the switch is
        // on.
        if (line.trimmed().isEmpty())
            continue;
        // Parsing line by line lets the note quote the first wrong one. The number "1" is only a
        // sample, to see whether an address can be made from the entry.
        const QList<TrackingLinks::Entry> entry = TrackingLinks::parse(line);
        if (entry.isEmpty() || !TrackingLinks::address(entry.first().second, QStringLiteral("1"))) {
            wrongLine = line.trimmed();
            break;
        }
    }
    // With the switch off, a wrong line neither shows as an error nor makes the group invalid.
    valid_ = !enabledBox_->isChecked() || wrongLine.isEmpty();
    if (!valid_)
        note_->setText(QStringLiteral("「%1」は使えません。「会社名 = アドレス」の形で、{number} を含む "
                                      "http:// または https:// のアドレスを書いてください。")
                           .arg(wrongLine));
    else
        note_->setText(QStringLiteral("1行に1社、「会社名 = アドレス」の形で書きます。{number} が追跡番号に"
                                      "置き換わります。"));
    note_->setStyleSheet(valid_ ? QString() : QStringLiteral("color: #c00000;"));
    emit changed();
}

bool TrackingLinksBox::isValid() const {
    return valid_;
}

bool TrackingLinksBox::save() const {
    bool stored = true;
    if (enabledBox_->isChecked() != TrackingLinks::enabled())
        stored = TrackingLinks::setEnabled(enabledBox_->isChecked());
    const QList<TrackingLinks::Entry> typed = TrackingLinks::parse(addressesEdit_->toPlainText());
    // When the switch could not be written the addresses are not tried, so a later success cannot
    // hide the failure. If only the addresses fail, the switch stays written.
    if (stored && typed != TrackingLinks::entries())
        stored = TrackingLinks::setEntries(typed);
    return stored;
}
