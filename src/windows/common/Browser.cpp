#include "windows/common/Browser.h"

#include "windows/common/UrlOpener.h"
#include "windows/common/UserDialogs.h"

#include <QPointer>
#include <QUrl>
#include <QWidget>

namespace Browser {

bool open(QWidget* parent, const QUrl& address) {
    const QString scheme = address.scheme().toLower();
    const bool web = address.isValid() && !address.host().isEmpty() &&
                     (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
    // A browser that fails after the call is told about as one that did not start; the window
    // may have closed by then.
    const QPointer<QWidget> window(parent);
    if (web && UrlOpener::instance().open(address, [window, address] { tellNotStarted(window, address); }))
        return true;
    tellNotStarted(parent, address);
    return false;
}

void tellNotStarted(QWidget* parent, const QUrl& address) {
    showMessage(parent, QStringLiteral("ブラウザを起動できませんでした。\n") + address.toString(),
                QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
}

} // namespace Browser
