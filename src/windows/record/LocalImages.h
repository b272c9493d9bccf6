#pragma once

#include "store/Gavelord.h"

#include <QImage>
#include <QObject>
#include <QStringList>

#include <array>
#include <optional>

class PictureBox;
class QAction;
class QMenu;
class QTabWidget;
class QWidget;

// The pictures a user gives a record from local files, the clipboard or a drop on a picture
// box, in the modes that take them. Per picture box it keeps what changed since the record was
// stored: nothing, a new picture (shown at once) or the picture removed. The commands act on
// the image tab shown; each picture box has them in its context menu too.
//
// A JPEG file the user chose is kept byte for byte, and so is a picture of a format that cannot
// be shown here (a grey box says so); the save (RecordSave) writes the other new pictures as JPEG
// files into the image folder under names made from the auction ID (see ImageFiles::newJpegName).
// The files a save wrote are removed again when the store refuses the row; the files the stored
// row no longer names are removed, once the row is committed, unless another row of the database
// file still names them (PictureCleanup).
class LocalImages : public QObject {
    Q_OBJECT
public:
    enum class Change { None, Replaced, Removed };

    LocalImages(QWidget* window, QTabWidget* tabs, const std::array<PictureBox*, 3>& boxes);

    // "画像ファイルを開く…", "貼り付け" (Ctrl+V) and "画像を外す", for the window's menu.
    void addActions(QMenu* menu) const;
    QAction* openAction() const { return openAction_; }
    QAction* pasteAction() const { return pasteAction_; }
    QAction* removeAction() const { return removeAction_; }
    // Off while the window saves: the pictures then stay as the save took them.
    void setEnabled(bool enabled);

    // Picture n (0 to 2). False, after telling the user, when nothing could be read.
    bool setFromFile(int n, const QString& path);
    bool setFromClipboard(int n);
    void setImage(int n, const QImage& image);
    void remove(int n);

    Change change(int n) const { return slots_[size_t(n)].change; }
    // The new picture of a slot whose change is Replaced.
    const QImage& image(int n) const { return slots_[size_t(n)].image; }
    // The bytes of a Replaced slot's file to keep as they are (a JPEG, or a picture that cannot
    // be shown here) and their extension; empty when the picture is to be written as JPEG.
    const QByteArray& bytes(int n) const { return slots_[size_t(n)].bytes; }
    const QString& extension(int n) const { return slots_[size_t(n)].extension; }
    bool hasChanges() const;

    // After a committed save: the pictures are the stored ones now.
    void clearChanges();

    // The open dialog's filter: every image format this program reads.
    static QString openFilter();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Slot {
        Change change = Change::None;
        QImage image;
        QByteArray bytes;
        QString extension;
    };
    int current() const;
    void openFile();
    void showContextMenu(int n, const QPoint& globalPos);
    void warn(const QString& text) const;

    QWidget* window_;
    QTabWidget* tabs_;
    std::array<PictureBox*, 3> boxes_;
    std::array<Slot, 3> slots_;
    QAction* openAction_;
    QAction* pasteAction_;
    QAction* removeAction_;
    QString lastFolder_;
};
