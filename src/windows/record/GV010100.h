// GV010100: the image viewer. The number stays: code, tests and issues know the window by it.
#pragma once

#include "store/Gavelord.h"

#include <QWidget>

#include <array>

class PictureBox;

// The image viewer: the three images of a record at their own size, one per tab page. Modeless
// and without an owner, so it stays open after the record window has closed.
class GV010100 : public QWidget {
    Q_OBJECT
public:
    // A location is a web address (http, https), a file path, or a bare file name; bare names
    // and other relative paths are taken in imageFolder when one is given (the folder of the
    // record's database file), otherwise in the current folder. Empty or none: nothing shown.
    explicit GV010100(const ImageList& imageList, const QString& imageFolder = QString());

    PictureBox* pictureBox(int index) const { return pictureBoxes_[index]; }

private:
    void load(PictureBox* box, const OptText& location, const QString& imageFolder);

    std::array<PictureBox*, 3> pictureBoxes_{};
};
