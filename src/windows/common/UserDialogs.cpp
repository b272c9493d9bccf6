#include "UserDialogs.h"

#include "QtUserDialogs.h"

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
