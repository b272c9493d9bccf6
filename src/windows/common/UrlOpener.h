#pragma once

#include <functional>

class QUrl;

// Hands a web address to the user's default browser. Tests install their own to see the
// addresses without starting a browser.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when no browser could be started for the address. Where that is known only later
    // (a launcher that started and then found no browser), failedLater is called then, on this
    // thread.
    virtual bool open(const QUrl& url, const std::function<void()>& failedLater) = 0;

    // The opener the windows use: the desktop's, unless a test installed its own.
    static UrlOpener& instance();
    // Installs an opener (not owned); nullptr restores the desktop's.
    static void setInstance(UrlOpener* opener);
};
