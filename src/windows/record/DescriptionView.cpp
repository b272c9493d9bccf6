#include "windows/record/DescriptionView.h"

#include "windows/common/Browser.h"

#include <QUrl>

DescriptionView::DescriptionView(QWidget* parent) : QTextBrowser(parent) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        // A description comes from the web: a "file:" link would start a local program, so
        // only web pages go to the browser; other links do nothing.
        const QString scheme = link.scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            Browser::open(this, link);
    });
}

void DescriptionView::setDescription(const std::optional<QString>& html) {
    html_ = html;
    setHtml(html.value_or(QString()));
}

QVariant DescriptionView::loadResource(int, const QUrl&) {
    return {};
}
