#include "ManualMode.h"

#include "AmountEdit.h"
#include "DescriptionView.h"
#include "GV010000.h"
#include "LocalImages.h"
#include "ServiceTime.h"
#include "UserDialogs.h"

#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QTabWidget>

namespace {
const QString kWarning = QStringLiteral("警告");
} // namespace

QString ManualMode::descriptionHtml(const QString& plainText) {
    QString text = plainText;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(u'\r', u'\n');
    QString html;
    html.reserve(text.size() + text.size() / 8);
    bool foldable = true; // a blank here would be folded: at a line's start or after a blank
    for (const QChar c : text) {
        if (c == u'\n') {
            html += QLatin1String("<br>");
            foldable = true;
        } else if (c == u' ' || c == u'\t') {
            html += foldable ? QLatin1String("&nbsp;") : QLatin1String(" ");
            foldable = true;
        } else {
            html += QString(c).toHtmlEscaped();
            foldable = false;
        }
    }
    return html;
}

void ManualMode::prepare(GV010000& w) {
    // Every field the other modes fill from the service takes typing here.
    for (QLineEdit* field : {w.titleEdit_, w.sellerIdEdit_, w.locationEdit_, w.bidsEdit_, w.initPriceEdit_,
                             w.startTimeEdit_, w.endTimeEdit_, w.bidOrBuyEdit_}) {
        field->setReadOnly(false);
        // The read-only boxes keep their text's start in view; a typed box keeps its cursor.
        QObject::disconnect(field, &QLineEdit::textChanged, field, nullptr);
    }
    // Amounts and the bid count: digits only, pasted text included; the input method would
    // commit characters past the check.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), &w);
    for (QLineEdit* field : {w.bidsEdit_, w.initPriceEdit_, w.bidOrBuyEdit_}) {
        field->setValidator(digits);
        field->setAttribute(Qt::WA_InputMethodEnabled, false);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QLineEdit* field : {w.startTimeEdit_, w.endTimeEdit_}) {
        field->setMaxLength(ServiceTime::DISPLAY_FORMAT.size());
        field->setPlaceholderText(ServiceTime::DISPLAY_FORMAT);
    }

    // The description is typed as plain text where the other modes show its HTML.
    w.descriptionEdit_ = new QPlainTextEdit(&w);
    w.descriptionEdit_->setObjectName(QStringLiteral("descriptionEdit"));
    w.descriptionEdit_->setTabChangesFocus(true);
    w.descriptionEdit_->setPlaceholderText(QStringLiteral("商品説明（入力したとおりに保存されます）"));
    w.descriptionView_->hide();
}

void ManualMode::refuse(GV010000& w, QWidget* field, const QString& text) {
    showMessage(&w, text, kWarning, Msg::Buttons::Ok, Msg::Icon::Warning);
    // The field on its tab, ready for the correction.
    if (w.infoTabs_->isAncestorOf(field))
        for (int i = 0; i < w.infoTabs_->count(); ++i)
            if (w.infoTabs_->widget(i)->isAncestorOf(field))
                w.infoTabs_->setCurrentIndex(i);
    field->setFocus();
}

bool ManualMode::checkTime(GV010000& w, QLineEdit* field, const QString& name, OptText& value) {
    const QString text = field->text().trimmed();
    if (text.isEmpty()) {
        value.reset();
        return true;
    }
    const QDateTime time = QDateTime::fromString(text, ServiceTime::DISPLAY_FORMAT);
    if (!time.isValid()) {
        refuse(w, field,
               QStringLiteral(
                   "%1を日時として読み取れません。\n「%2」の形（例: %3）で入力するか、空欄にしてください。")
                   .arg(name, ServiceTime::DISPLAY_FORMAT, QStringLiteral("2015/01/09 22:30")));
        return false;
    }
    value = time.toString(ServiceTime::DISPLAY_FORMAT);
    return true;
}

bool ManualMode::checkDigits(GV010000& w, QLineEdit* field, const QString& name) {
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
    if (digitsOnly.match(field->text()).hasMatch())
        return true;
    refuse(w, field, QStringLiteral("%1には数字だけを入力してください。").arg(name));
    return false;
}

void ManualMode::save(GV010000& w) {
    const QString id = w.auctionIdEdit_->text().trimmed();
    if (id.isEmpty()) {
        refuse(w, w.auctionIdEdit_, QStringLiteral("オークションIDを入力してください。"));
        w.abortSave();
        return;
    }
    OptText start;
    OptText end;
    if (!checkDigits(w, w.priceEdit_, QStringLiteral("現在（落札）価格")) ||
        !checkDigits(w, w.bidsEdit_, QStringLiteral("入札数")) ||
        !checkDigits(w, w.initPriceEdit_, QStringLiteral("開始価格")) ||
        !checkTime(w, w.startTimeEdit_, QStringLiteral("開始日時"), start) ||
        !checkTime(w, w.endTimeEdit_, QStringLiteral("終了日時"), end) ||
        !checkDigits(w, w.bidOrBuyEdit_, QStringLiteral("希望落札価格")) ||
        !checkDigits(w, w.feeEdit_, QStringLiteral("振込手数料")) ||
        !checkDigits(w, w.shippingEdit_, QStringLiteral("送料"))) {
        w.abortSave();
        return;
    }
    if (!w.chooseDatabaseFile()) {
        w.abortSave();
        return;
    }

    Gavelord record;
    record.setAuctionID(id);
    record.setTitle(w.titleEdit_->text());
    record.setId(w.sellerIdEdit_->text());
    record.setLocation(w.locationEdit_->text());
    record.setPrice(w.priceEdit_->text());
    record.setBids(w.bidsEdit_->text());
    record.setInitprice(w.initPriceEdit_->text());
    record.setStarttime(start);
    record.setEndtime(end);
    record.setBidorbuy(w.bidOrBuyEdit_->text());
    record.setDescription(descriptionHtml(w.descriptionEdit_->toPlainText()));
    w.copyUserData(record);

    // The pictures go beside the chosen file; a row the store refuses takes them away again.
    const std::optional<LocalImages::Written> written = w.writeLocalImages(id, {});
    if (!written)
        return;
    record.setImageList(written->names);
    w.gavelord = record;
    w.saveFiles_ = {written->newFiles, {}, false};
    w.startStoreSave(record, 0);
}
