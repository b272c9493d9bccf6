#include "settings/Settings.h"

#include "settings/SettingsStore.h"

#include <QDir>
#include <QStandardPaths>
#include <QUrl>

// Named explicitly so that the place does not depend on the application object's names.
QSettings settingsStore() {
#ifdef Q_OS_WIN
    // QStandardPaths' test mode keeps a test's settings file apart from the user's; the registry,
    // Windows' native place, gets a key of its own for the same reason.
    const QString application =
        QStandardPaths::isTestModeEnabled() ? QStringLiteral("Gavelo-test") : QStringLiteral("Gavelo");
#else
    const QString application = QStringLiteral("Gavelo");
#endif
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Gavelo"), application);
}

namespace {

QString read(const QString& key, const QString& fallback = {}) {
    const QVariant value = settingsStore().value(key);
    // The fallback applies only to a missing key. A base address stored as an empty text comes
    // back empty, not as the default, and serviceProblem() then reports it.
    return value.isValid() ? value.toString().trimmed() : fallback;
}

bool write(const QString& key, const QVariant& value) {
    QSettings settings = settingsStore();
    settings.setValue(key, value);
    // setValue alone may only change the value in memory; sync writes it out, so that the status
    // read next covers the write itself.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

} // namespace

QString Settings::appId() {
    return read(KEY_APP_ID);
}
QString Settings::serviceBaseUrl() {
    return read(KEY_BASE_URL, DEFAULT_BASE_URL);
}
QString Settings::developerPageUrl() {
    return read(KEY_DEVELOPER_PAGE_URL, DEFAULT_DEVELOPER_PAGE_URL);
}
QString Settings::itemPageUrl() {
    return read(KEY_ITEM_PAGE_URL, DEFAULT_ITEM_PAGE_URL);
}

bool Settings::setAppId(const QString& value) {
    return write(KEY_APP_ID, value);
}
bool Settings::setServiceBaseUrl(const QString& value) {
    return write(KEY_BASE_URL, value);
}
bool Settings::setDeveloperPageUrl(const QString& value) {
    return write(KEY_DEVELOPER_PAGE_URL, value);
}
bool Settings::setItemPageUrl(const QString& value) {
    return write(KEY_ITEM_PAGE_URL, value);
}

namespace {
// Where earlier versions kept the tick: "general/…" as written (the registry, which ignores case),
// "General/…" as a settings file gives it back.
const QStringList kOldReopenKeys = {QStringLiteral("general/reopenLastRegister"),
                                    QStringLiteral("General/reopenLastRegister")};
} // namespace

bool Settings::reopenLastRegister() {
    const QSettings settings = settingsStore();
    if (settings.contains(KEY_REOPEN_LAST))
        return settings.value(KEY_REOPEN_LAST).toBool();
    for (const QString& old : kOldReopenKeys)
        if (settings.contains(old))
            return settings.value(old).toBool();
    return false;
}
bool Settings::setReopenLastRegister(bool on) {
    QSettings settings = settingsStore();
    settings.setValue(KEY_REOPEN_LAST, on);
    // The new key decides from now on; the old one is not left to disagree with it.
    for (const QString& old : kOldReopenKeys)
        settings.remove(old);
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QString Settings::lastFolder(const QString& dialog) {
    return QDir::fromNativeSeparators(read(QStringLiteral("folders/") + dialog));
}
bool Settings::setLastFolder(const QString& dialog, const QString& folder) {
    // In the system's own separators, as the recent files are: the user may read them there.
    return write(QStringLiteral("folders/") + dialog, QDir::toNativeSeparators(folder));
}

QString Settings::filePath() {
    return settingsStore().fileName();
}

QString Settings::whereToSet(const QString& key) {
    // Path and key are filled in by one arg call, so a "%2" in the path stays as it is.
    return QStringLiteral("\n設定ファイル: %1\nキー: %2").arg(filePath(), key);
}

QString Settings::serviceProblem() {
    return serviceProblem(serviceBaseUrl(), appId());
}

// Reports the first problem only. The empty ID is tested before the format check, which would
// reject it too, so that a missing ID gets its own message.
QString Settings::serviceProblem(const QString& baseUrl, const QString& appId) {
    // The value of the ID is never repeated in the message: it is a secret.
    if (appId.isEmpty())
        return QStringLiteral("WebサービスのアプリケーションIDが設定されていません。") +
               Settings::whereToSet(KEY_APP_ID);
    if (!isValidAppId(appId))
        return QStringLiteral("WebサービスのアプリケーションIDが正しくありません"
                              "（英数字、「.」、「-」からなる64文字で指定してください）。") +
               Settings::whereToSet(KEY_APP_ID);
    if (!isValidServiceBaseUrl(baseUrl))
        return QStringLiteral("Webサービスの接続先アドレスが正しくありません"
                              "（http:// または https:// で始まるアドレスを指定してください）。") +
               Settings::whereToSet(KEY_BASE_URL);
    return {};
}

bool Settings::isValidAppId(const QString& value) {
    if (value.size() != 64)
        return false;
    for (const QChar c : value) {
        const char16_t u = c.unicode();
        // GetAuInfo puts the ID into the query without escaping it. This set has no "&", "#" or
        // "%", so a valid ID cannot end its value early or start another one.
        const bool ok = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '-';
        if (!ok)
            return false;
    }
    return true;
}

bool Settings::isValidServiceBaseUrl(const QString& value) {
    // An address without a scheme, such as "example.com", parses as a path with an empty scheme
    // and host and is refused below.
    const QUrl url(value, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment();
}

std::optional<QUrl> Settings::itemPageAddress(const QString& templateUrl, const QString& auctionID) {
    QString address = templateUrl;
    // An ID of "a/b?c" goes in as "a%2Fb%3Fc" and so stays one piece of the path.
    address.replace(QLatin1String("{id}"), QString::fromLatin1(QUrl::toPercentEncoding(auctionID)));
    // Parsed only after the replacement, since the braces of "{id}" are not valid URL characters
    // in strict mode.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> Settings::itemPageAddress(const QString& auctionID) {
    return itemPageAddress(itemPageUrl(), auctionID);
}
