#pragma once

class QUrl;

// Hands a web address to the user's default browser. Tests install their own to see the
// addresses without starting a browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no browser could be started for the address.
    virtual bool open(const QUrl& url) = 0;

    // The opener the windows use: the desktop's, unless a test installed its own.
    static UrlOpener& instance();
    // Installs an opener (not owned); nullptr restores the desktop's.
    static void setInstance(UrlOpener* opener);
};
