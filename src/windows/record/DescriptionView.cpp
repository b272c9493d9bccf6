#include "DescriptionView.h"

#include "LinkOpener.h"

DescriptionView::DescriptionView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { LinkOpener::open(link, this); });
}

void DescriptionView::setDescription(const std::optional<QString>& html) {
    html_ = html;
    setHtml(html.value_or(QString()));
}

QVariant DescriptionView::loadResource(int, const QUrl&) {
    return {};
}
