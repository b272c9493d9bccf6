#pragma once

#include <QUrl>

#include <functional>

// Where a link clicked in an item description goes: the user's browser, unless a test put a
// recorder in its place.
namespace LinkOpener {

using Handler = std::function<void(const QUrl&)>;

// Opens an http or https address; other addresses (local files, scripts) are not opened.
void open(const QUrl& address);
// Replaces the browser (nullptr restores it).
void setHandler(Handler handler);

} // namespace LinkOpener
