/*
 * Ties the undo of the last delete to a menu command. The deletes are run from outside through
 * deletes(), which sends nothing back here, so deleted() or registerChanged() has to be called
 * afterwards for the command's enabled state to be right.
 */
#include "windows/main/DeleteUndo.h"

#include "windows/common/UserDialogs.h"

#include <QAction>
#include <QWidget>

DeleteUndo::DeleteUndo(QWidget* window) : QObject(window), window_(window) {
    action_ = new QAction(QStringLiteral("元に戻す(&U)"), this);
    action_->setObjectName(QStringLiteral("undoDeleteAction"));
    action_->setToolTip(QStringLiteral("直前に削除したレコードとその画像を元に戻します"));
    action_->setShortcut(QKeySequence::Undo);
    // A focused text box (the quick filter) takes Ctrl+Z for its own text first.
    action_->setShortcutContext(Qt::WindowShortcut);
    connect(action_, &QAction::triggered, this, [this] { undo(); });
    window->addAction(action_);
    follow();
}

void DeleteUndo::follow() {
    action_->setEnabled(deletes_.canUndo());
}

void DeleteUndo::deleted() {
    follow();
}

void DeleteUndo::registerChanged(const QString& dbFilePath) {
    // Being told of the same path again keeps the delete undoable; the paths are compared as plain
    // text.
    if (deletes_.dbFilePath() != dbFilePath)
        deletes_.forget();
    follow();
}

bool DeleteUndo::undo() {
    if (!deletes_.canUndo())
        return false;
    const RowsDelete::Result result = deletes_.undo();
    // Brought up to date before either message opens, whether the undo worked or not.
    follow();
    if (!result.ok) {
        showMessage(window_, QStringLiteral("削除を元に戻せませんでした。\n") + result.error,
                    QStringLiteral("エラー"), Msg::Buttons::Ok, Msg::Icon::Error);
        return false;
    }
    showMessage(window_,
                result.pictures > 0 ? QStringLiteral("%1件のレコードと%2個の画像を元に戻しました。")
                                          .arg(result.rows)
                                          .arg(result.pictures)
                                    : QStringLiteral("%1件のレコードを元に戻しました。").arg(result.rows),
                QString(), Msg::Buttons::Ok, Msg::Icon::None);
    // Sent only on success, and after the message has been answered.
    emit undone();
    return true;
}
