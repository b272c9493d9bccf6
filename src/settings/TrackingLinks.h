#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// Opening a shipment's tracking number in the browser: off unless the user turns it on, and
// then one address per shipping company, in which "{number}" stands for the tracking number.
// Kept with the program's other settings.
namespace TrackingLinks {

inline const QString KEY_ENABLED = QStringLiteral("tracking/enabled");
inline const QString KEY_ADDRESSES = QStringLiteral("tracking/addresses");

// A company's name and its address template.
using Entry = std::pair<QString, QString>;

bool enabled();
bool setEnabled(bool on);
// The companies in the order the user gave them.
QList<Entry> entries();
// False when the settings could not be written.
bool setEntries(const QList<Entry>& entries);

// The entries of a text of one "会社名 = アドレス" a line (blank lines and lines without "="
// passed over), and back.
QList<Entry> parse(const QString& text);
QString format(const QList<Entry>& entries);

// The page of a tracking number with the company's template: "{number}" replaced, the number
// percent-encoded; none unless the result is an absolute http or https address with a host.
std::optional<QUrl> address(const QString& templateUrl, const QString& number);
// With the stored settings: none while off, for a company without an address, or without a number.
std::optional<QUrl> address(const QString& company, const QString& number, const QList<Entry>& entries);

} // namespace TrackingLinks
