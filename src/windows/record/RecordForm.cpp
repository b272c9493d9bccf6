#include "windows/record/RecordForm.h"

#include "windows/record/AmountEdit.h"
#include "windows/record/DescriptionView.h"
#include "windows/record/ImageFiles.h"
#include "windows/record/PictureBox.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextDocumentFragment>
#include <QUrl>

namespace {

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

Gavelord RecordForm::record() const {
    Gavelord g;
    g.setAuctionID(textOf(w_.auctionId->text()));
    g.setTitle(textOf(w_.title->text()));
    g.setId(textOf(w_.sellerId->text()));
    g.setLocation(textOf(w_.location->text()));
    g.setPrice(textOf(w_.price->text()));
    g.setBids(textOf(w_.bids->text()));
    g.setInitprice(textOf(w_.initPrice->text()));
    g.setStarttime(textOf(w_.startTime->text().trimmed()));
    g.setEndtime(textOf(w_.endTime->text().trimmed()));
    g.setBidorbuy(textOf(w_.bidOrBuy->text()));
    if (w_.descriptionEdit)
        g.setDescription(textOf(descriptionHtml(w_.descriptionEdit->toPlainText())));
    else
        g.setDescription(w_.descriptionView->description());
    g.setOrg_postNum(textOf(w_.postNum->text()));
    g.setOrg_addres(textOf(w_.address->text()));
    g.setOrg_name(textOf(w_.name->text()));
    g.setOrg_tel(textOf(w_.tel->text()));
    g.setOrg_other(textOf(w_.other->toPlainText()));
    g.setOrg_tax(textOf(w_.fee->text()));
    g.setOrg_send(textOf(w_.shipping->text()));
    g.setOrg_totalPrice(textOf(w_.total->text()));
    g.setImageList(shown_.getImageList());
    return g;
}

void RecordForm::show(const Gavelord& r) {
    w_.auctionId->setText(shownText(r.getAuctionID()));
    w_.title->setText(shownText(r.getTitle()));
    w_.sellerId->setText(shownText(r.getId()));
    w_.location->setText(shownText(r.getLocation()));
    // The amounts' reactions copy the price and sum as each is set; the stored total then
    // replaces the one they computed.
    w_.price->setText(shownText(r.getPrice()));
    w_.settlementPrice->setText(w_.price->text());
    w_.bids->setText(shownText(r.getBids()));
    w_.initPrice->setText(shownText(r.getInitprice()));
    w_.startTime->setText(shownText(r.getStarttime()));
    w_.endTime->setText(shownText(r.getEndtime()));
    w_.bidOrBuy->setText(shownText(r.getBidorbuy()));
    w_.postNum->setText(shownText(r.getOrg_postNum()));
    w_.address->setText(shownText(r.getOrg_addres()));
    w_.name->setText(shownText(r.getOrg_name()));
    w_.tel->setText(shownText(r.getOrg_tel()));
    w_.other->setPlainText(shownText(r.getOrg_other()));
    w_.fee->setText(r.getOrg_tax().value_or(QStringLiteral("0")));
    w_.shipping->setText(r.getOrg_send().value_or(QStringLiteral("0")));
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
    return w_.auctionId;
}

void RecordForm::focus(Field field) const {
    QWidget* widget = lineEdit(field);
    if (w_.infoTabs && w_.infoTabs->isAncestorOf(widget))
        for (int i = 0; i < w_.infoTabs->count(); ++i)
            if (w_.infoTabs->widget(i)->isAncestorOf(widget))
                w_.infoTabs->setCurrentIndex(i);
    widget->setFocus();
}
