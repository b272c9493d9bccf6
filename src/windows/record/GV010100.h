// GV010100: the image viewer. The number stays: code, tests and issues know the window by it.
#pragma once

#include "store/Gavelord.h"

#include <QWidget>

#include <array>

class PictureBox;
class PictureView;
class QLabel;
class QTabWidget;

// The image viewer: the three images of a record, one per tab page, each opened fitted to the
// window; 全体表示, 100% and zoom (+ and −, Ctrl+wheel) with scroll bars. Modeless and without
// an owner, so it stays open after the record window has closed; its size is kept for the next
// time.
class GV010100 : public QWidget {
    Q_OBJECT
public:
    // A location is a web address (http, https), a bare file name, or a path; names and paths
    // are read only inside imageFolder (the folder of the record's database file), so a row
    // naming a file elsewhere shows why it is not shown. Empty or none: nothing shown.
    explicit GV010100(const ImageList& imageList, const QString& imageFolder = QString());
    ~GV010100() override;

    PictureBox* pictureBox(int index) const;
    PictureView* pictureView(int index) const { return views_[size_t(index)]; }
    // The page shown.
    PictureView* currentView() const;

    void fit();
    void actualSize();
    void zoomIn();
    void zoomOut();

private:
    void load(PictureBox* box, const OptText& location, const QString& imageFolder);
    void showScale();

    std::array<PictureView*, 3> views_{};
    QTabWidget* tabs_ = nullptr;
    QLabel* scaleLabel_ = nullptr;
};
