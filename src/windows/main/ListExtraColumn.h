#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class DBRecord;

// A column of the result list that no query reads: its cells come from elsewhere, by the row
// they stand in. The model shows it after the columns read, and the list places it.
class ListExtraColumn {
public:
    virtual ~ListExtraColumn() = default;

    // Whether the column goes with a result of these columns.
    virtual bool shownFor(const QStringList& columnNames) const = 0;
    virtual QString caption() const = 0;
    // The cell of this row for a role (display, colour, tool tip); none for the others.
    virtual QVariant data(const DBRecord& row, int role) const = 0;
};
