/*
 * Shows a warning with the address on a line of its own, ready to be copied.
 */
#include "BrowserFailure.h"

#include "UserDialogs.h"

#include <QUrl>

void tellNoBrowser(QWidget* parent, const QUrl& address) {
    showMessage(
        parent,
        QStringLiteral("ブラウザを起動できませんでした。\n次のアドレスをブラウザで開いてください。\n") +
            address.toDisplayString(),
        QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
}
