/*
 * Makes RecordTime::keyOf callable from SQL: addTo() registers the function on one connection, and
 * keyOf() writes the call that a statement over that connection can use.
 */
#include "store/RecordTimeSql.h"

#include "store/RecordTime.h"

#include <sqlite3.h>

namespace {

constexpr char kName[] = "record_time_key";

void timeKey(sqlite3_context* context, int, sqlite3_value** arguments) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(arguments[0]));
    if (!text) {
        sqlite3_result_null(context);
        return;
    }
    // The length is asked for after the text, since sqlite3_value_text may convert the value and
    // the byte count must be that of the UTF-8 form.
    const std::optional<qint64> key =
        RecordTime::keyOf(QByteArrayView(text, qsizetype(sqlite3_value_bytes(arguments[0]))));
    if (key)
        sqlite3_result_int64(context, *key);
    else
        sqlite3_result_null(context);
}

} // namespace

namespace RecordTimeSql {

void addTo(sqlite3* db) {
    sqlite3_create_function_v2(db, kName, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               timeKey, nullptr, nullptr, nullptr);
}

QString keyOf(const QString& column) {
    return QString::fromLatin1(kName) + QLatin1Char('(') + column + QLatin1Char(')');
}

} // namespace RecordTimeSql
