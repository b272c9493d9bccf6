/*
 * Cuts paths and addresses at their last separator by text search alone, so the named files need
 * not exist.
 */
#include "platform/Work.h"

std::optional<QString> Work::getFileDir(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return std::nullopt;
    const qsizetype dot = path->lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return std::nullopt;
    // The dot goes too: "D:/x/list.gvb" gives "D:/x/list".
    return path->left(dot);
}

std::optional<QString> Work::getUrlName(const std::optional<QString>& address) {
    if (!address || address->isEmpty())
        return std::nullopt;
    const qsizetype slash = address->lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return std::nullopt;
    return address->mid(slash + 1);
}

QString Work::getFileName(const std::optional<QString>& path) {
    if (!path || path->isEmpty())
        return {};
    // Windows paths use the backslash; the paths our own dialogs give on other systems use "/".
    const qsizetype sep = std::max(path->lastIndexOf(QLatin1Char('\\')), path->lastIndexOf(QLatin1Char('/')));
    // The later separator wins, so "D:\x/list.gvb" gives "list.gvb"; -1 means that neither kind
    // occurs.
    if (sep < 0)
        return {};
    return path->mid(sep + 1);
}
