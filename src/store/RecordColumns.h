#pragma once

#include "store/Gavelord.h"
#include "store/RecordTable.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

class DBRecord;

// What a column of the record table holds, as the program reads and shows it. Every value is
// stored as text; the kind says how the text is meant.
enum class ColumnKind {
    Text,
    // Yen, as digits ("1,000" and blanks are read too); summed, sorted as numbers, right-aligned.
    Amount,
    // The bid count: sorted as a number and right-aligned, never summed.
    Count,
    // "yyyy/MM/dd HH:mm", which sorts as its text.
    Time,
};

// Where a column's value comes from: the item as the auction service describes it, or the
// settlement the user adds to it.
enum class ColumnSource { Item, Settlement };

// One column of the record table: its name as the table spells it, what it holds, and the
// record field it is read from and written to.
struct RecordColumn {
    QString name;
    ColumnKind kind;
    ColumnSource source;
    // The field's accessors; none for a picture column, which is one entry of the image list.
    const OptText& (Gavelord::*get)() const = nullptr;
    void (Gavelord::*set)(const OptText&) = nullptr;
    int picture = -1; // 0, 1, 2 for IMAGE1, IMAGE2, IMAGE3

    OptText read(const Gavelord& record) const;
    // A picture column gives the record an image list when it has none (the other two none).
    void write(Gavelord& record, const OptText& value) const;
};

namespace RecordColumns {

// The 22 columns in table order: entry i is the i-th of RecordTable::columnNames().
const std::array<RecordColumn, RecordTable::COLUMN_COUNT>& all();

// The column of that name in any case (SQLite's names ignore case); nullptr for another name.
const RecordColumn* find(const QString& name);

// The kind of a result column by its name; Text for a name that is no column of the table.
ColumnKind kindOf(const QString& name);

// The name as the table spells it (a register may declare its columns in lower case); another
// name is returned unchanged.
QString tableName(const QString& name);

// The record's 22 values in table order.
std::vector<OptText> valuesOf(const Gavelord& record);

// The record a row read in table order holds; an empty cell is none.
Gavelord recordOf(const DBRecord& row);

} // namespace RecordColumns

// The position of the column of that name among a result's column names, compared in any case
// as the database compares them; -1 when there is none. A register made by another program may
// have declared its columns in another case, and "SELECT *" answers with the names as declared.
int columnIndex(const QStringList& names, const QString& name);
