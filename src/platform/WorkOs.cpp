/*
 * Sorts the version reported by the registry into an OS_ constant, by platform first, then major
 * and minor number, and separately quotes text that holds a blank.
 */
#include "platform/Registry.h"
#include "platform/Work.h"

namespace {

// The platform identifiers of the Windows version query.
constexpr int kPlatformWin32Windows = 1; // 95, 98, Me
constexpr int kPlatformWin32Nt = 2;

} // namespace

int Work::jugeOSPlatform() {
    const OsVersion v = Registry::instance().osVersion();
    // A minor number not listed below leaves the switch without a return and ends at OS_NONE.
    if (v.platformId == kPlatformWin32Windows && v.major == 4) {
        switch (v.minor) {
        case 0:
            return OS_WINDOWS_95;
        case 10:
            return OS_WINDOWS_98;
        case 90:
            return OS_WINDOWS_ME;
        }
    } else if (v.platformId == kPlatformWin32Nt) {
        if (v.major == 4)
            return OS_WINDOWS_NT_4;
        if (v.major == 5) {
            switch (v.minor) {
            case 0:
                return OS_WINDOWS_2000;
            case 1:
                return OS_WINDOWS_XP;
            case 2:
                return OS_WINDOWS_SERVER_2003;
            }
        }
        if (v.major == 6 && v.minor == 0)
            return OS_WINDOWS_VISTA;
        // Reached by 6.1 as well as 10.0; 6.0 has already returned as Vista.
        if (v.major > 6 || (v.major == 6 && v.minor > 0))
            return OS_WINDOWS_LATER;
    }
    // Every system that is no Windows, and versions no Windows ever reported.
    return OS_NONE;
}

QString Work::spaceChecker(const QString& text) {
    const QChar quote = QLatin1Char('"');
    // Tested before the blank, so text that went through here once does not gain a second pair of
    // quotes.
    if (text.startsWith(quote) && text.endsWith(quote))
        return text;
    if (text.contains(QLatin1Char(' ')))
        return quote + text + quote;
    return text;
}
