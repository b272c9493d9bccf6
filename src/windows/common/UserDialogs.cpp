/*
 * Sends dialog requests through one replaceable instance and completes file names from save
 * dialogs. The installed pointer is looked at on each call, so a change by setInstance() holds
 * from the next request on.
 */
#include "windows/common/UserDialogs.h"

#include <QFileInfo>
#include <QRegularExpression>

#include "windows/common/QtUserDialogs.h"

namespace {
UserDialogs* g_installed = nullptr;
}

UserDialogs& UserDialogs::instance() {
    static QtUserDialogs real;
    return g_installed ? *g_installed : real;
}

void UserDialogs::setInstance(UserDialogs* dialogs) {
    g_installed = dialogs;
}

Msg::Answer showMessage(QWidget* parent, const QString& text, const QString& caption, Msg::Buttons buttons,
                        Msg::Icon icon) {
    return UserDialogs::instance().message(parent, {text, caption, buttons, icon});
}

QString withFilterSuffix(const QString& path, const QString& filter) {
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([A-Za-z0-9]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    // A filter such as "(*)" has no extension to offer, and a path that already has one,
    // "export.txt", is kept as it is.
    if (!match.hasMatch() || path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + match.captured(1);
}

std::optional<ReportOptions> UserDialogs::reportOptions(QWidget*, const ReportOptionsRequest& request) {
    return request.initial;
}
