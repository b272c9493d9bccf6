#pragma once

#include <QString>

struct sqlite3;

// The stored start and end times read as times inside a statement: the function
// record_time_key(text) gives the order key of any form RecordTime reads (seconds since
// 1970-01-01 00:00 of the user's clock) as an integer, or NULL for a text that names no time.
// The texts alone would compare "2024/9/17 9:00", as a spreadsheet saves it, after every day of
// September written "2024/09/..".
namespace RecordTimeSql {

// Adds the function to a connection (each connection that runs a search needs it).
void addTo(sqlite3* db);

// "record_time_key(COLUMN)" for a column of the record table.
QString keyOf(const QString& column);

} // namespace RecordTimeSql
