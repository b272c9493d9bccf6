#pragma once

#include <QString>
#include <QStringList>

// What the store runs as a query: a statement with one "?" per outside value, and those
// values in placeholder order. Outside values are always bound, never written into the text.
struct Command {
    QString statement;
    QStringList values;

    bool operator==(const Command&) const = default;
};
