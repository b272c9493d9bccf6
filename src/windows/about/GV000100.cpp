#include "windows/about/GV000100.h"

#include "platform/Trace.h"
#include "settings/Settings.h"
#include "windows/about/BadgeLabel.h"
#include "windows/about/ElidedWrapLabel.h"
#include "windows/common/Browser.h"
#include "windows/common/DesignScale.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

// The pictures live in this static library; their registration must be pulled in by name.
static void initAboutPictures() {
    Q_INIT_RESOURCE(about_pictures);
}

namespace {

QLabel* autoSizedLabel(const QString& text, QPoint pos, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->move(pos);
    label->adjustSize();
    return label;
}

} // namespace

GV000100::GV000100(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    initAboutPictures();
    setWindowTitle(QStringLiteral("バージョン情報  Gavelo"));
    const DesignScale s(font());

    logo_ = new QLabel(this);
    logo_->setGeometry(s.rect(24, 33, 43, 43));
    logo_->setAlignment(Qt::AlignCenter);
    // Zoomed: as large as the box allows, proportions kept.
    logo_->setPixmap(QPixmap(QStringLiteral(":/about/logo.png"))
                         .scaled(logo_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));

    version_ = autoSizedLabel(QStringLiteral("Gavelo\u3000Version 1.0.2"), s.pos(94, 20), this);

    disclaimer_ = new ElidedWrapLabel(
        QStringLiteral("このソフトウェアのご利用における全ての事象について（損害・賠償含む）、"
                       "作成者は一切の責任を負いません。使用者自らの責任にてご利用ください"),
        this);
    disclaimer_->setGeometry(s.rect(94, 127, 457, 29));

    credit_ = autoSizedLabel(QStringLiteral("※本ソフトウェアはYahooが提供するAPIを一部利用しています"),
                             s.pos(94, 186), this);

    badge_ = new BadgeLabel(this);
    badge_->setGeometry(s.rect(96, 211, 107, 23));
    badge_->setPixmap(QPixmap(QStringLiteral(":/about/badge.png")));
    connect(badge_, &BadgeLabel::clicked, this, &GV000100::openDeveloperPage);

    ok_ = new QPushButton(QStringLiteral("OK"), this);
    ok_->setGeometry(s.rect(537, 211, 75, 23));
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);

    // The controls reach 4 pixels past 608 x 230; the window grows to show them whole.
    setFixedSize(s.x(616), s.y(238));
    ok_->setFocus();
}

void GV000100::keyPressEvent(QKeyEvent* event) {
    // No cancel button: Esc leaves the window open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void GV000100::openDeveloperPage() {
    // Only a web page goes to the shell; a setting naming a file or another scheme would have
    // the shell start whatever it points at.
    const QUrl url(Settings::developerPageUrl(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        traceLine(QStringLiteral("developer page address is not a web address: %1")
                      .arg(Settings::developerPageUrl()));
        return;
    }
    Browser::open(this, url);
}
