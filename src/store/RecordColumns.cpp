/*
 * Ties each column of the record table to the record field behind it, so that whole rows can be
 * read and written by looping over one array. An ordinary column goes through a pair of member
 * function pointers, and a picture column through its place in the record's image list. The
 * array's order is also the order of the values taken from a record and of the cells put into one,
 * so rows have to be selected in that same order.
 */
#include "store/RecordColumns.h"

#include "store/DBRecord.h"

OptText RecordColumn::read(const Gavelord& record) const {
    if (get)
        return (record.*get)();
    // Reached for a picture column only. A record without an image list reads as having no
    // picture.
    const std::optional<ImageList>& images = record.getImageList();
    return images ? (*images)[size_t(picture)] : std::nullopt;
}

void RecordColumn::write(Gavelord& record, const OptText& value) const {
    if (set) {
        (record.*set)(value);
        return;
    }
    // This is a copy of the record's list, so the changed list has to be set back. The other two
    // pictures are carried over by it.
    ImageList images = record.getImageList().value_or(ImageList{});
    images[size_t(picture)] = value;
    record.setImageList(images);
}

namespace RecordColumns {

// Built on the first call from RecordTable's static names, which have to be initialised by then;
// the order of static initialisation between source files is not fixed. RecordTable::columnNames()
// is derived from this array, so moving an entry moves the column in the statements built from
// those names too.
const std::array<RecordColumn, RecordTable::COLUMN_COUNT>& all() {
    using K = ColumnKind;
    using S = ColumnSource;
    using G = Gavelord;
    static const std::array<RecordColumn, RecordTable::COLUMN_COUNT> columns = {{
        {RecordTable::AUCTIONID, K::Text, S::Item, &G::getAuctionID, &G::setAuctionID},
        {RecordTable::TITLE, K::Text, S::Item, &G::getTitle, &G::setTitle},
        {RecordTable::ID, K::Text, S::Item, &G::getId, &G::setId},
        {RecordTable::PRICE, K::Amount, S::Item, &G::getPrice, &G::setPrice},
        {RecordTable::TAX, K::Amount, S::Settlement, &G::getOrg_tax, &G::setOrg_tax},
        {RecordTable::SEND, K::Amount, S::Settlement, &G::getOrg_send, &G::setOrg_send},
        {RecordTable::TOTALPRICE, K::Amount, S::Settlement, &G::getOrg_totalPrice, &G::setOrg_totalPrice},
        {RecordTable::INITPRICE, K::Amount, S::Item, &G::getInitprice, &G::setInitprice},
        {RecordTable::BIDORBUY, K::Amount, S::Item, &G::getBidorbuy, &G::setBidorbuy},
        {RecordTable::BIDS, K::Count, S::Item, &G::getBids, &G::setBids},
        {RecordTable::STARTTIME, K::Time, S::Item, &G::getStarttime, &G::setStarttime},
        {RecordTable::ENDTIME, K::Time, S::Item, &G::getEndtime, &G::setEndtime},
        {RecordTable::POSTNUM, K::Text, S::Settlement, &G::getOrg_postNum, &G::setOrg_postNum},
        {RecordTable::ADDRES, K::Text, S::Settlement, &G::getOrg_addres, &G::setOrg_addres},
        {RecordTable::NAME, K::Text, S::Settlement, &G::getOrg_name, &G::setOrg_name},
        {RecordTable::TEL, K::Text, S::Settlement, &G::getOrg_tel, &G::setOrg_tel},
        {RecordTable::OTHER, K::Text, S::Settlement, &G::getOrg_other, &G::setOrg_other},
        {RecordTable::LOCATION, K::Text, S::Item, &G::getLocation, &G::setLocation},
        {RecordTable::DESCRIPTION, K::Text, S::Item, &G::getDescription, &G::setDescription},
        {RecordTable::IMAGE1, K::Text, S::Item, nullptr, nullptr, 0},
        {RecordTable::IMAGE2, K::Text, S::Item, nullptr, nullptr, 1},
        {RecordTable::IMAGE3, K::Text, S::Item, nullptr, nullptr, 2},
    }};
    return columns;
}

// The pointer leads into the static array, so it stays valid and the caller does not own it.
const RecordColumn* find(const QString& name) {
    for (const RecordColumn& column : all())
        if (column.name.compare(name, Qt::CaseInsensitive) == 0)
            return &column;
    return nullptr;
}

ColumnKind kindOf(const QString& name) {
    const RecordColumn* column = find(name);
    return column ? column->kind : ColumnKind::Text;
}

// For example, "auctionid" becomes "AUCTIONID", while a name such as "count(*)" comes back as it
// was given.
QString tableName(const QString& name) {
    const RecordColumn* column = find(name);
    return column ? column->name : name;
}

std::vector<OptText> valuesOf(const Gavelord& record) {
    std::vector<OptText> values;
    values.reserve(all().size());
    for (const RecordColumn& column : all())
        values.push_back(column.read(record));
    return values;
}

Gavelord recordOf(const DBRecord& row) {
    Gavelord record;
    // Every record read from the file has its image list, whatever its picture cells hold.
    record.setImageList(ImageList{});
    // Cell i goes to column i by position alone, without a look at the row's column names. A null
    // and an empty cell both end as no value, so the two cannot be told apart afterwards.
    for (size_t i = 0; i < all().size(); ++i) {
        const QString text = row.getItem(int(i));
        all()[i].write(record, text.isEmpty() ? std::nullopt : OptText(text));
    }
    return record;
}

} // namespace RecordColumns

// The first match wins: "TITLE" among {"auctionid", "title"} gives 1.
int columnIndex(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}
