#include "windows/record/RecordForm.h"

#include "pictures/ImageFiles.h"
#include "store/RecordColumns.h"
#include "windows/record/AmountEdit.h"
#include "windows/record/DescriptionView.h"
#include "windows/record/PictureBox.h"
#include "windows/record/ServiceTime.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

// An empty box becomes no value, so a missing value shown as an empty box reads back as missing.
OptText textOf(const QString& text) {
    return text.isEmpty() ? std::nullopt : OptText(text);
}

QString shownText(const OptText& value) {
    return value.value_or(QString());
}

bool isWebAddress(const QString& text) {
    return text.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

} // namespace

QString RecordForm::descriptionHtml(const QString& plainText) {
    QString text = plainText;
    // CRLF goes first: replacing the lone CRs before it would turn one "\r\n" into two line
    // breaks.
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
            // For "a  b" the first blank follows a letter and stays plain, the second follows a
            // blank and becomes "&nbsp;", which gives "a &nbsp;b". A tab counts as a single blank.
            html += foldable ? QLatin1String("&nbsp;") : QLatin1String(" ");
            foldable = true;
        } else {
            // Escaping each character by itself leaves the tags and entities added above intact;
            // escaping the finished string would break them.
            html += QString(c).toHtmlEscaped();
            foldable = false;
        }
    }
    return html;
}

std::vector<RecordForm::LineField> RecordForm::lineFields() const {
    // In the order show() fills them: each amount's reaction sums the total as it is set.
    return {
        {RecordTable::AUCTIONID, w_.auctionId}, {RecordTable::TITLE, w_.title},
        {RecordTable::ID, w_.sellerId},         {RecordTable::LOCATION, w_.location},
        {RecordTable::PRICE, w_.price},         {RecordTable::BIDS, w_.bids},
        {RecordTable::INITPRICE, w_.initPrice}, {RecordTable::STARTTIME, w_.startTime},
        {RecordTable::ENDTIME, w_.endTime},     {RecordTable::BIDORBUY, w_.bidOrBuy},
        {RecordTable::POSTNUM, w_.postNum},     {RecordTable::ADDRES, w_.address},
        {RecordTable::NAME, w_.name},           {RecordTable::TEL, w_.tel},
        {RecordTable::TAX, w_.fee, "0"},        {RecordTable::SEND, w_.shipping, "0"},
    };
}

Gavelord RecordForm::record() const {
    Gavelord g;
    for (const LineField& field : lineFields()) {
        const RecordColumn& column = *RecordColumns::find(field.column);
        // A time is read without the blanks typed around it.
        const QString text = field.edit->text();
        column.write(g, textOf(column.kind == ColumnKind::Time ? text.trimmed() : text));
    }
    if (w_.descriptionEdit)
        g.setDescription(textOf(descriptionHtml(w_.descriptionEdit->toPlainText())));
    else
        g.setDescription(w_.descriptionView->description());
    g.setOrg_other(textOf(w_.other->toPlainText()));
    g.setOrg_totalPrice(textOf(w_.total->text()));
    g.setImageList(shown_.getImageList());
    return g;
}

void RecordForm::show(const Gavelord& r) {
    // The amounts' reactions copy the price and sum as each is set; the stored total then
    // replaces the one they computed.
    for (const LineField& field : lineFields()) {
        const OptText value = RecordColumns::find(field.column)->read(r);
        field.edit->setText(value ? *value : QString::fromLatin1(field.none));
        if (field.edit == w_.price)
            w_.settlementPrice->setText(w_.price->text());
    }
    w_.other->setPlainText(shownText(r.getOrg_other()));
    w_.total->setText(shownText(r.getOrg_totalPrice()));
    w_.descriptionView->setDescription(r.getDescription());
    if (w_.descriptionEdit) {
        const QString html = r.getDescription().value_or(QString());
        if (descriptionHtml(w_.descriptionEdit->toPlainText()) != html)
            w_.descriptionEdit->setPlainText(QTextDocumentFragment::fromHtml(html).toPlainText());
    }
    showPictures(r.getImageList());
    shown_ = r;
    // What the fields hold now (an amount never empty, say) is what changes are told against.
    shown_ = record();
}

void RecordForm::showPictures(const std::optional<ImageList>& images) const {
    for (size_t n = 0; n < 3; ++n) {
        const QString entry = images ? (*images)[n].value_or(QString()) : QString();
        PictureBox* box = w_.pictures[n];
        if (entry.isEmpty()) {
            box->clear();
        } else if (isWebAddress(entry)) {
            box->loadAddress(QUrl(entry));
        } else if (const std::optional<QString> path = ImageFiles::pathInFolder(imageFolder_, entry);
                   path && QFileInfo(*path).isFile()) {
            box->loadFile(*path, imageFolder_);
        } else {
            box->clear();
        }
    }
}

void RecordForm::allowTyping() const {
    for (QLineEdit* field :
         {w_.title, w_.sellerId, w_.location, w_.bids, w_.initPrice, w_.startTime, w_.endTime, w_.bidOrBuy}) {
        field->setReadOnly(false);
        // The read-only boxes keep their text's start in view; a typed box keeps its cursor.
        QObject::disconnect(field, &QLineEdit::textChanged, field, nullptr);
    }
    // The bid count and the amounts not summed take digits only, like the summed ones.
    for (QLineEdit* field : {w_.bids, w_.initPrice, w_.bidOrBuy}) {
        AmountEdit::takeDigitsOnly(field);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    for (QLineEdit* field : {w_.startTime, w_.endTime}) {
        field->setMaxLength(ServiceTime::DISPLAY_FORMAT.size());
        field->setPlaceholderText(QStringLiteral("例: 2015/01/09 22:30"));
    }
}

QLineEdit* RecordForm::lineEdit(Field field) const {
    switch (field) {
    case Field::AuctionId:
        return w_.auctionId;
    case Field::Title:
        return w_.title;
    case Field::SellerId:
        return w_.sellerId;
    case Field::Location:
        return w_.location;
    case Field::Price:
        return w_.price;
    case Field::Bids:
        return w_.bids;
    case Field::InitPrice:
        return w_.initPrice;
    case Field::StartTime:
        return w_.startTime;
    case Field::EndTime:
        return w_.endTime;
    case Field::BidOrBuy:
        return w_.bidOrBuy;
    case Field::Fee:
        return w_.fee;
    case Field::Shipping:
        return w_.shipping;
    }
    // Reached only by a value outside the enumerators, as the switch covers each of them.
    return w_.auctionId;
}

void RecordForm::focus(Field field) const {
    QWidget* widget = lineEdit(field);
    // A field on a tab page needs that page in front before it takes the focus, or the user would
    // not see it. Fields outside the tabs leave the current page alone.
    if (w_.infoTabs && w_.infoTabs->isAncestorOf(widget))
        for (int i = 0; i < w_.infoTabs->count(); ++i)
            if (w_.infoTabs->widget(i)->isAncestorOf(widget))
                w_.infoTabs->setCurrentIndex(i);
    widget->setFocus();
}
