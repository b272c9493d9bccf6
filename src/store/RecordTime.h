#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

// The start and end times of the records read as times, whatever form they were stored in: the
// program's own "yyyy/MM/dd HH:mm", the same with one-digit month, day or hour and seconds
// ("2024/9/17 9:00", as spreadsheets save them), and ISO 8601 ("2024-03-14T21:00:00+09:00"; a
// time with an offset or "Z" is taken to the user's zone, one without is a time in it).
namespace RecordTime {

// A time of the user's clock.
struct Wall {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;

    // Seconds since 1970-01-01 00:00 of the same clock: the order of times.
    qint64 key() const;
    // "yyyy/MM/dd HH:mm", as the program stores a time.
    QString programForm() const;
    bool operator==(const Wall&) const = default;
};

// The time a stored text names, or none for an empty text or one that names no valid time.
std::optional<Wall> read(QByteArrayView text);

// The order key of a stored text (Wall::key), or none.
inline std::optional<qint64> keyOf(QByteArrayView text) {
    const std::optional<Wall> w = read(text);
    return w ? std::optional<qint64>(w->key()) : std::nullopt;
}

// True when the text is in the program's own form exactly.
bool isProgramForm(QByteArrayView text);

} // namespace RecordTime
