#pragma once

#include <QString>

// The list caption of a result column, looked up by its exact name (letter case included);
// empty for a name that is not a column of the record table.
QString columnCaption(const QString& columnName);
