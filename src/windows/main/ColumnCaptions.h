#pragma once

#include <QString>

// The list caption of a result column, looked up by its name in any case; empty for a name that
// is not a column of the record table.
QString columnCaption(const QString& columnName);
