#pragma once

#include <QUrl>

#include <functional>

class QWidget;

// Where a link clicked in an item description goes: the user's browser, unless a test put a
// recorder in its place.
namespace LinkOpener {

// Opens the address; false when no browser could be started.
using Handler = std::function<bool(const QUrl&)>;

// Opens an http or https address, and tells the user (over parent) when no browser could be
// started; other addresses (local files, scripts) are not opened.
void open(const QUrl& address, QWidget* parent);
// Replaces the browser (nullptr restores it).
void setHandler(Handler handler);

} // namespace LinkOpener
