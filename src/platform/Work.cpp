/*
 * Cuts a path or address at its last separator, yielding nullopt when there is none.
 */
#include "platform/Work.h"

std::optional<QString> Work::getFileDir(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    const qsizetype dot = path->lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // With "a.b.gvb" dot is 3, which leaves "a.b".
    return path->left(dot);
}

std::optional<QString> Work::getUrlName(const std::optional<QString>& address) {
    if (!address || address->isEmpty())
        return std::nullopt;
    const qsizetype slash = address->lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    // With "a/b/" slash is 3, so mid(4) gives an empty string, not nullopt.
    return address->mid(slash + 1);
}
