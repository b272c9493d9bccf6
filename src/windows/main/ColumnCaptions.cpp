/*
 * Maps the record table's column names to the captions of the list. The name asked for is first
 * brought into the table's own spelling, then looked up in a fixed hash, so a key added here must
 * be spelled as RecordColumns::tableName() returns it.
 */
#include "windows/main/ColumnCaptions.h"

#include "store/DbMNG.h"
#include "store/RecordColumns.h"

#include <QHash>

QString columnCaption(const QString& columnName) {
    // Built once, at the first call, and only read afterwards. value() gives an empty string for a
    // name without an entry, which is how callers learn that a column has no caption.
    static const QHash<QString, QString> captions = {
        {DbMNG::SQL_AUCTIONID, QStringLiteral("オークションID")},
        {DbMNG::SQL_TITLE, QStringLiteral("タイトル")},
        {DbMNG::SQL_ID, QStringLiteral("出品者ID")},
        {DbMNG::SQL_PRICE, QStringLiteral("落札価格")},
        {DbMNG::SQL_ORG_TAX, QStringLiteral("振込手数料")},
        {DbMNG::SQL_ORG_SEND, QStringLiteral("送料")},
        {DbMNG::SQL_ORG_TOTALPRICE, QStringLiteral("総計")},
        {DbMNG::SQL_INITPRICE, QStringLiteral("開始価格")},
        {DbMNG::SQL_BIDORBUY, QStringLiteral("希望落札価格")},
        {DbMNG::SQL_BIDS, QStringLiteral("入札数")},
        {DbMNG::SQL_STARTTIME, QStringLiteral("開始日時")},
        {DbMNG::SQL_ENDTIME, QStringLiteral("終了日時")},
        {DbMNG::SQL_ORG_POSTNUM, QStringLiteral("〒番号")},
        {DbMNG::SQL_ORG_ADDRES, QStringLiteral("住所")},
        {DbMNG::SQL_ORG_NAME, QStringLiteral("名前")},
        {DbMNG::SQL_ORG_TEL, QStringLiteral("電話")},
        {DbMNG::SQL_ORG_OTHER, QStringLiteral("備考")},
        {DbMNG::SQL_LOCATION, QStringLiteral("出品地域")},
        {DbMNG::SQL_DESCRIPTION, QStringLiteral("商品説明")},
        {DbMNG::SQL_IMAGE1, QStringLiteral("画像1")},
        {DbMNG::SQL_IMAGE2, QStringLiteral("画像2")},
        {DbMNG::SQL_IMAGE3, QStringLiteral("画像3")},
    };
    // The database matches names in any case, and so does the caption: a register may have
    // declared its columns in lower case.
    return captions.value(RecordColumns::tableName(columnName));
}
