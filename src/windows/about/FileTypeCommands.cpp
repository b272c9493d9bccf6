/*
 * Changes the registration of the file type through RegKey, for the platform that Work reports,
 * and shows the result in a message box. The boolean that RegKey returns decides between the
 * information and the warning.
 */
#include "windows/about/FileTypeCommands.h"

#include "platform/RegKey.h"
#include "platform/Work.h"
#include "windows/common/UserDialogs.h"

void registerFileTypeCommand(QWidget* parent) {
    if (RegKey::createRegKeyGvb(Work::jugeOSPlatform()))
        showMessage(parent, QStringLiteral("設定完了しました！"), QStringLiteral("設定完了"),
                    Msg::Buttons::Ok, Msg::Icon::Information);
    else
        showMessage(parent, QStringLiteral("設定に失敗しました。"), QStringLiteral("設定失敗"),
                    Msg::Buttons::Ok, Msg::Icon::Warning);
}

void removeFileTypeCommand(QWidget* parent) {
    // A false result need not mean a broken registry: the warning adds that the type may have been
    // removed already.
    if (RegKey::deleteRegKeyGvb(Work::jugeOSPlatform()))
        showMessage(parent, QStringLiteral("解除完了しました！"), QStringLiteral("設定完了"),
                    Msg::Buttons::Ok, Msg::Icon::Information);
    else
        showMessage(parent, QStringLiteral("設定に失敗しました。\nすでに解除されている可能性もあります。"),
                    QStringLiteral("設定失敗"), Msg::Buttons::Ok, Msg::Icon::Warning);
}
