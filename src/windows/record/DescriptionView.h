#pragma once

#include <QTextBrowser>

// Shows an item description's HTML. Nothing is fetched for it (no images or style sheets from
// the network or the disk) and no script runs; a clicked link goes to the user's browser. The
// HTML text given is kept as it was, since the document would not give it back unchanged.
class DescriptionView : public QTextBrowser {
    Q_OBJECT
public:
    explicit DescriptionView(QWidget* parent = nullptr);

    void setDescription(const std::optional<QString>& html);
    const std::optional<QString>& description() const { return html_; }

    QVariant loadResource(int type, const QUrl& name) override;

private:
    std::optional<QString> html_;
};
