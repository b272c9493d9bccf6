// Work: small stateless helpers. The name stays: the store, the windows and the desktop code use it.
#pragma once

#include <QString>

#include <optional>

// Stateless helpers shared by the store, the windows and the desktop integration.
class Work {
public:
    // Operating system kinds reported by jugeOSPlatform.
    static constexpr int OS_NONE = -1;
    static constexpr int OS_WINDOWS_95 = 0;
    static constexpr int OS_WINDOWS_98 = 1;
    static constexpr int OS_WINDOWS_ME = 2;
    static constexpr int OS_WINDOWS_NT_4 = 3;
    static constexpr int OS_WINDOWS_2000 = 4;
    static constexpr int OS_WINDOWS_XP = 5;
    static constexpr int OS_WINDOWS_SERVER_2003 = 6;
    static constexpr int OS_WINDOWS_VISTA = 7;
    // Windows 7 and every later NT version (8, 10 and 11 report 6.2 or 10.0).
    static constexpr int OS_WINDOWS_LATER = 8;

    // The image folder of a database file: the path up to, not including, its last ".".
    // None for a missing or empty path or one without any ".".
    static std::optional<QString> getFileDir(const std::optional<QString>& path);

    // The file name an image address is stored under: the text after the last "/", empty when
    // the address ends in "/". None for a missing or empty address or one without any "/".
    static std::optional<QString> getUrlName(const std::optional<QString>& address);

    // The kind of the running operating system, one of the OS_ constants.
    static int jugeOSPlatform();

    // The text wrapped in double quotation marks when it holds a blank and is not quoted yet.
    static QString spaceChecker(const QString& text);
};
