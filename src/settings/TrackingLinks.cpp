/*
 * Stores a switch and a list of address templates, and builds a web address from a template and a
 * number. The list is kept as a string list of formatted lines, so stored entries pass through the
 * same parse as typed text. Nothing is cached: each read or write opens the settings store afresh.
 * The address functions work on their arguments alone.
 */
#include "settings/TrackingLinks.h"

#include "settings/SettingsStore.h"

#include <QStringList>

namespace TrackingLinks {

bool enabled() {
    return settingsStore().value(KEY_ENABLED, false).toBool();
}

bool setEnabled(bool on) {
    QSettings settings = settingsStore();
    settings.setValue(KEY_ENABLED, on);
    // status() reports a failed write only after sync() has tried it.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QList<Entry> entries() {
    return parse(settingsStore().value(KEY_ADDRESSES).toStringList().join(QLatin1Char('\n')));
}

bool setEntries(const QList<Entry>& list) {
    QSettings settings = settingsStore();
    // An empty list formats to an empty text; without SkipEmptyParts that would be stored as one
    // empty line.
    settings.setValue(KEY_ADDRESSES, format(list).split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    settings.sync();
    return settings.status() == QSettings::NoError;
}

QList<Entry> parse(const QString& text) {
    QList<Entry> list;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(QLatin1Char('='));
        if (at <= 0)
            continue;
        const QString company = line.left(at).trimmed();
        const QString url = line.mid(at + 1).trimmed();
        if (!company.isEmpty() && !url.isEmpty())
            list.append({company, url});
    }
    return list;
}

QString format(const QList<Entry>& list) {
    QStringList lines;
    for (const Entry& e : list)
        lines << e.first + QStringLiteral(" = ") + e.second;
    return lines.join(QLatin1Char('\n'));
}

std::optional<QUrl> address(const QString& templateUrl, const QString& number) {
    const QString trimmed = number.trimmed();
    if (trimmed.isEmpty() || !templateUrl.contains(QLatin1String("{number}")))
        return std::nullopt;
    QString text = templateUrl;
    text.replace(QLatin1String("{number}"), QString::fromLatin1(QUrl::toPercentEncoding(trimmed)));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

std::optional<QUrl> address(const QString& company, const QString& number, const QList<Entry>& list) {
    // The first of several entries with the same name decides, even when its template yields no
    // address. Case matters.
    for (const Entry& e : list)
        if (e.first == company.trimmed())
            return address(e.second, number);
    return std::nullopt;
}

} // namespace TrackingLinks
