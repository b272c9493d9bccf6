#pragma once

#include <QString>

class QWidget;

// The page of an auction on the provider's site, from the item page setting.
namespace ItemPage {

// Opens the page of that auction in the user's browser. Tells the user when the auction ID is
// empty, when the setting gives no web address, and when no browser could be started.
void open(QWidget* parent, const QString& auctionID);

} // namespace ItemPage
