/*
 * Turns an auction ID into the address of its web page and hands that to the browser; an empty ID,
 * or settings that yield no address, ends in a warning instead.
 */
#include "windows/record/ItemPage.h"

#include "settings/Settings.h"
#include "windows/common/Browser.h"
#include "windows/common/UserDialogs.h"

namespace ItemPage {

void open(QWidget* parent, const QString& auctionID) {
    const QString warning = QStringLiteral("警告");
    if (auctionID.isEmpty()) {
        showMessage(parent, QStringLiteral("オークションIDを入力してください。"), warning, Msg::Buttons::Ok,
                    Msg::Icon::Warning);
        return;
    }
    // An empty ID is already ruled out, so the message blames the setting and says where to change
    // it.
    const std::optional<QUrl> address = Settings::itemPageAddress(auctionID);
    if (!address) {
        showMessage(parent,
                    QStringLiteral("オークションページのアドレスが正しくありません"
                                   "（http:// または https:// で始まり、オークションIDの位置に {id} "
                                   "を書いたアドレスを指定してください）。") +
                        Settings::whereToSet(Settings::KEY_ITEM_PAGE_URL),
                    warning, Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    }
    Browser::open(parent, *address);
}

} // namespace ItemPage
