#include "store/SearchQuery.h"

#include "store/RecordTable.h"
#include "store/RecordTime.h"
#include "store/RecordTimeSql.h"

void SearchQuery::auctionIdIs(const QString& auctionID) {
    addEquals(RecordTable::AUCTIONID, auctionID);
}

void SearchQuery::sellerIs(const QString& sellerID) {
    addEquals(RecordTable::ID, sellerID);
}

void SearchQuery::titleContains(const QString& text) {
    addContains(RecordTable::TITLE, text);
}

void SearchQuery::locationContains(const QString& text) {
    addContains(RecordTable::LOCATION, text);
}

void SearchQuery::endedBetween(const QDate& firstDay, const QDate& lastDay) {
    // As times, from the first second of the first day to the last of the last, whatever form
    // each row's time was stored in.
    const RecordTime::Wall from{firstDay.year(), firstDay.month(), firstDay.day(), 0, 0, 0};
    const RecordTime::Wall to{lastDay.year(), lastDay.month(), lastDay.day(), 23, 59, 59};
    conditions_ << RecordTimeSql::keyOf(RecordTable::ENDTIME) +
                       QStringLiteral(" BETWEEN CAST(? AS INTEGER) AND CAST(? AS INTEGER)");
    values_ << QString::number(from.key()) << QString::number(to.key());
}

void SearchQuery::addEquals(const QString& column, const QString& value) {
    conditions_ << column + QStringLiteral(" = ?");
    values_ << value;
}

// An empty text gives the pattern %%, which matches every value but NULL.
void SearchQuery::addContains(const QString& column, const QString& text) {
    conditions_ << column + QStringLiteral(" LIKE ?");
    values_ << QLatin1Char('%') + text + QLatin1Char('%');
}

Command SearchQuery::command() const {
    // Each row comes with its rowid, which finds a row stored without an auction ID again.
    QString statement =
        QStringLiteral("SELECT ") + RecordTable::ROWID + QStringLiteral(",* FROM ") + RecordTable::TABLE;
    QStringList ranged = conditions_;
    ranged << RecordTable::ROWID + QStringLiteral(" BETWEEN ? AND ?");
    if (!conditions_.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions_.join(QStringLiteral(" AND "));
    const QString byRange = QStringLiteral("SELECT ") + RecordTable::ROWID + QStringLiteral(",* FROM ") +
                            RecordTable::TABLE + QStringLiteral(" WHERE ") +
                            ranged.join(QStringLiteral(" AND "));
    // Latest end time first, put in order in memory rather than by the database.
    return {statement, values_, RowOrder{RecordTable::ENDTIME, true, RowCompare::Time}, byRange};
}
