#pragma once

#include "windows/common/UrlOpener.h"

#include <QList>
#include <QUrl>

// A browser stand-in that records the addresses handed to it; installed for its lifetime.
// With starts false it behaves like a desktop where no browser can be started.
class RecordingOpener : public UrlOpener {
public:
    RecordingOpener() { UrlOpener::setInstance(this); }
    ~RecordingOpener() override { UrlOpener::setInstance(nullptr); }

    bool open(const QUrl& url, const std::function<void()>&) override {
        opened << url;
        return starts;
    }

    QList<QUrl> opened;
    bool starts = true;
};
