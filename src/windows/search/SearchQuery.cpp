#include "windows/search/SearchQuery.h"

#include "store/DbMNG.h"

void SearchQuery::addEquals(const QString& column, const QString& value) {
    conditions_ << column + QStringLiteral(" = ?");
    values_ << value;
}

void SearchQuery::addContains(const QString& column, const QString& text) {
    conditions_ << column + QStringLiteral(" LIKE ?");
    values_ << QLatin1Char('%') + text + QLatin1Char('%');
}

void SearchQuery::addBetween(const QString& column, const QString& lower, const QString& upper) {
    conditions_ << column + QStringLiteral(" BETWEEN ? AND ?");
    values_ << lower << upper;
}

Command SearchQuery::command() const {
    // Each row comes with its rowid, which finds a row stored without an auction ID again.
    QString statement =
        QStringLiteral("SELECT ") + DbMNG::SQL_ROWID + QStringLiteral(",* FROM ") + DbMNG::SQL_GAVELO;
    if (!conditions_.isEmpty())
        statement += QStringLiteral(" WHERE ") + conditions_.join(QStringLiteral(" AND "));
    // Latest end time first, put in order in memory rather than by the database.
    return {statement, values_, RowOrder{DbMNG::SQL_ENDTIME, true, RowCompare::Bytes}};
}

QString SearchQuery::firstMinuteOf(const QDate& day) {
    return day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 00:00");
}

QString SearchQuery::lastMinuteOf(const QDate& day) {
    return day.toString(QStringLiteral("yyyy/MM/dd")) + QStringLiteral(" 23:59");
}
