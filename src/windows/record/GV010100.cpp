/*
 * Shows the three images of a record in a free-standing window, one tab page each. The constructor
 * builds the tabs, which supplies the picture boxes, and then passes every location to load().
 * That method decides by the form of the text whether the box reads a file, fetches a web address
 * or shows a failure, and the order of its tests matters.
 */
#include "windows/record/GV010100.h"

#include "windows/common/DesignScale.h"
#include "windows/common/ScreenFit.h"
#include "windows/record/ImageFiles.h"
#include "windows/record/PictureBox.h"

#include <QDir>
#include <QFileInfo>
#include <QTabWidget>
#include <QUrl>
#include <QVBoxLayout>

GV010100::GV010100(const ImageList& imageList, const QString& imageFolder)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("画像"));
    const DesignScale scale(font());
    resize(scale.size(811, 549));
    boundToScreen(*this);

    auto* tabs = makeImageTabs(this, pictureBoxes_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs);
    for (int n = 0; n < 3; ++n)
        load(pictureBoxes_[n], imageList[n], imageFolder);
}

void GV010100::load(PictureBox* box, const OptText& location, const QString& imageFolder) {
    if (!location || location->isEmpty())
        return;
    const QString text = *location;
    // Tested before the URL parse, because a drive path such as C:/pics/a.jpg would otherwise
    // yield the scheme "c" and be refused below.
    if (QDir::isAbsolutePath(text)) {
        box->loadFile(text);
        return;
    }
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        box->loadAddress(url);
        return;
    }
    if (!scheme.isEmpty()) {
        box->showFailed(); // no other scheme is read
        return;
    }
    // With no folder to confine it, a relative path may contain separators here.
    if (imageFolder.isEmpty()) {
        box->loadFile(QFileInfo(text).absoluteFilePath());
        return;
    }
    // Saved records name their images bare; such a name never leaves the image folder.
    if (const std::optional<QString> path = ImageFiles::pathInFolder(imageFolder, text))
        box->loadFile(*path);
    else
        box->showFailed();
}
