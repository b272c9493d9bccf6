#pragma once

class QUrl;
class QWidget;

// Tells the user that no browser could be started for a web address, naming the address so
// that it can be opened by hand.
void tellNoBrowser(QWidget* parent, const QUrl& address);
