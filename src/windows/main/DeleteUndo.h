#pragma once

#include "pictures/RowsDelete.h"

#include <QObject>

class QAction;
class QWidget;

// ツール > 元に戻す (Ctrl+Z): puts back the rows of the last delete and the pictures it set aside
// in 削除済み. Holds the delete that the main window's 削除 ran; only the last one, and only
// for the register it was made in.
class DeleteUndo : public QObject {
    Q_OBJECT
public:
    explicit DeleteUndo(QWidget* window);

    QAction* action() const { return action_; }
    // What the main window's deletes run through.
    RowsDelete& deletes() { return deletes_; }
    // After a delete: the command follows whether it can be undone.
    void deleted();
    // Another register is open (or none): the last delete can no longer be undone from here.
    void registerChanged(const QString& dbFilePath);
    // Undoes the last delete and tells the result; true when the rows are back.
    bool undo();

signals:
    // The rows are back: the list is read again.
    void undone();

private:
    void follow();

    QWidget* window_;
    QAction* action_;
    RowsDelete deletes_;
};
