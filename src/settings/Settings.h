#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The program's settings, kept with QSettings in the platform's native place (organisation and
// application "Gavelo"): the web service's application ID and base address, the address of an
// item's page on the provider's site, the provider's developer page address, and whether the
// register open last is opened again at start; beside them the program remembers the folder each
// file dialog was last used in.
//
// The application ID is the user's secret: it goes into the request address and nowhere else,
// neither into a message nor into the trace.
class Settings {
public:
    static inline const QString KEY_APP_ID = QStringLiteral("service/appId");
    static inline const QString KEY_BASE_URL = QStringLiteral("service/baseUrl");
    static inline const QString KEY_DEVELOPER_PAGE_URL = QStringLiteral("about/developerPageUrl");
    static inline const QString KEY_ITEM_PAGE_URL = QStringLiteral("service/itemPageUrl");
    // Not under "general": the settings file keeps a group of that name as Qt's [%General],
    // which reads back as "General" and so never matched the key it was written under.
    static inline const QString KEY_REOPEN_LAST = QStringLiteral("startup/reopenLastRegister");

    static inline const QString DEFAULT_BASE_URL = QStringLiteral("https://auctions.yahooapis.jp");
    static inline const QString DEFAULT_DEVELOPER_PAGE_URL = QStringLiteral("https://developer.yahoo.co.jp/");
    // "{id}" stands for the auction ID.
    static inline const QString DEFAULT_ITEM_PAGE_URL =
        QStringLiteral("https://page.auctions.yahoo.co.jp/jp/auction/{id}");

    // The stored values, blanks around them removed; a missing one gives its default (the
    // application ID has none and reads as empty).
    static QString appId();
    static QString serviceBaseUrl();
    static QString developerPageUrl();
    static QString itemPageUrl();

    // Each setter is true once the value is in the settings store; false when it could not be
    // written there (a read-only settings file, a full disk, a registry key the user may not write).
    static bool setAppId(const QString& value);
    static bool setServiceBaseUrl(const QString& value);
    static bool setDeveloperPageUrl(const QString& value);
    static bool setItemPageUrl(const QString& value);

    // Off unless the user turned it on.
    static bool reopenLastRegister();
    static bool setReopenLastRegister(bool on);
    // The folder the named file dialog was last confirmed in; empty when there is none yet.
    static QString lastFolder(const QString& dialog);
    static bool setLastFolder(const QString& dialog, const QString& folder);

    // Where the settings are kept: the file's path (on Windows, the registry key).
    static QString filePath();
    // "\n設定ファイル: <file>\nキー: <key>", for messages that ask the user to fix a setting.
    static QString whereToSet(const QString& key);

    // Empty when the stored application ID and base address can make a request; otherwise a
    // message for the user that says what is wrong and where to set it.
    static QString serviceProblem();
    // The same check for given values.
    static QString serviceProblem(const QString& baseUrl, const QString& appId);

    // Exactly 64 characters, each an ASCII letter, a digit, "." or "-".
    static bool isValidAppId(const QString& value);
    // An absolute http or https address with a host, and without query or fragment, since the
    // request path and query are appended to it.
    static bool isValidServiceBaseUrl(const QString& value);

    // The page of one auction: every "{id}" of the template replaced by the auction ID,
    // percent-encoded so that no character of it can end the path or start a query or fragment.
    // None unless the result is an absolute http or https address with a host.
    static std::optional<QUrl> itemPageAddress(const QString& templateUrl, const QString& auctionID);
    // The same with the stored template.
    static std::optional<QUrl> itemPageAddress(const QString& auctionID);
};
