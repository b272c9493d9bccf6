/*
 * Turns a name from a save dialog, or a path from the recent menu, into a call of the open
 * callback, which is left to do the opening. When a file cannot be made or has gone, the user gets
 * a message and open is not called. No state is kept here: the recent list belongs to RecentFiles,
 * and the menu shows it as it stood when last filled.
 */
#include "windows/main/RegisterCommands.h"

#include "settings/RecentFiles.h"
#include "store/NewRegister.h"
#include "windows/common/DemoFolder.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/UserDialogs.h"

#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace {

const QString kExtension = QStringLiteral(".gvb");
const QString kNewCaption = QStringLiteral("新規作成");

// Appends rather than replaces: "2024.GVB" stays as it is, while "2024.db" becomes "2024.db.gvb".
QString withExtension(const QString& path) {
    return path.endsWith(kExtension, Qt::CaseInsensitive) ? path : path + kExtension;
}

QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

void RegisterCommands::createNew(QWidget* parent, const std::optional<QString>& dbFilePath,
                                 const std::function<void(const QString&)>& open) {
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Save;
    request.title = QStringLiteral("新しいDBファイル");
    request.filter = DialogFolders::registerFilter();
    request.initialPath = QStringLiteral("新規DB.gvb");
    // The dialog must not offer to replace a file: that is refused below in any case.
    request.confirmOverwrite = false;
    // Beside the open register, else where registers were last opened or made.
    const std::optional<QString> chosen =
        DialogFolders::choose(parent, request, DialogFolders::Register,
                              dbFilePath ? QFileInfo(*dbFilePath).absolutePath() : QString());
    if (!chosen || chosen->isEmpty())
        return;
    // Completed before the checks, so that the place check, the creation and open all work on the
    // same final name.
    const QString path = withExtension(*chosen);
    if (!DemoFolder::confirmRegisterPlace(parent, path))
        return;

    QString error;
    switch (NewRegister::create(path, &error)) {
    case NewRegister::Outcome::Created:
        open(path);
        return;
    case NewRegister::Outcome::Exists:
        showMessage(parent,
                    QStringLiteral("「%1」はすでにあります。新規作成は既存のファイルを置き換えません。\n"
                                   "別の名前を指定してください。")
                        .arg(shown(path)),
                    kNewCaption, Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    // SQLite finds a -journal or -wal file by the database's name alone, so a leftover one could
    // be applied to the new file.
    case NewRegister::Outcome::StaleJournal:
        showMessage(parent,
                    QStringLiteral("「%1」と同じ名前の以前のDBの作業ファイル（-journal、-wal など）が"
                                   "残っているため作成できません。\n別の名前を指定してください。")
                        .arg(shown(path)),
                    kNewCaption, Msg::Buttons::Ok, Msg::Icon::Warning);
        return;
    case NewRegister::Outcome::Failed:
        showMessage(parent,
                    QStringLiteral("新しいDBファイルを作成できませんでした。保存先のフォルダーと空き容量を"
                                   "確認してください。\n") +
                        error,
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return;
    }
}

void RegisterCommands::fillRecentMenu(QMenu* menu, QWidget* parent,
                                      const std::function<void(const QString&)>& open) {
    // Also deletes the actions this menu owns, and their connections with them, so a refill leaves
    // no doubles.
    menu->clear();
    const QStringList files = RecentFiles::list();
    for (int i = 0; i < files.size(); ++i) {
        const QString file = files.at(i);
        // "&&" keeps an ampersand of the path from being read as an access key.
        QString label = shown(file);
        label.replace(QLatin1Char('&'), QStringLiteral("&&"));
        // The number is the access key; the tenth entry, "&10", has 1 again. The label is put in
        // last, so a "%1" inside a path is not taken for a placeholder.
        QAction* action = menu->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(label));
        action->setObjectName(QStringLiteral("recentFile%1").arg(i + 1));
        action->setToolTip(shown(file));
        // The file is looked for when chosen, as it may go after the menu was filled. file and
        // open are captured by value because the action outlives this call.
        QObject::connect(action, &QAction::triggered, parent, [parent, file, open] {
            if (!QFileInfo(file).isFile()) {
                RecentFiles::remove(file);
                showMessage(parent,
                            QStringLiteral("「%1」が見つかりません。移動または削除された可能性があります。\n"
                                           "最近使ったファイルの一覧から外しました。")
                                .arg(shown(file)),
                            QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Warning);
                return;
            }
            open(file);
        });
    }
    if (!files.isEmpty())
        menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("一覧を消去(&C)"));
    clear->setObjectName(QStringLiteral("clearRecentAction"));
    // With no recent files this disabled entry is the whole menu.
    clear->setEnabled(!files.isEmpty());
    QObject::connect(clear, &QAction::triggered, parent, [] { RecentFiles::clear(); });
}
