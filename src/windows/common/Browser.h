#pragma once

class QUrl;
class QWidget;

// Opens a web address in the user's browser through the opener, and tells the user when no
// browser could be started. Only http and https addresses are handed on: anything else (a
// local file, another scheme) could start a program.
namespace Browser {

// True when the address went to a browser. An address that is not http or https is refused
// with the same message as a browser that does not start.
bool open(QWidget* parent, const QUrl& address);

// The message shown when no browser could be started for the address.
void tellNotStarted(QWidget* parent, const QUrl& address);

} // namespace Browser
