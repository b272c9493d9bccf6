/*
 * Builds a window with three tabs, one zoomable view in each, and a row of buttons that act on the
 * view of the current tab. The constructor makes the views, the commands and the scale label
 * first, then loads the pictures and restores the window's last place. load() decides from the
 * form of a location whether its box gets a web address, a file held to the image folder, or a
 * failure. Zoom changes and tab switches both lead to showScale(), which rewrites the label from
 * the current view.
 */
#include "windows/record/GV010100.h"

#include "pictures/ImageFiles.h"
#include "windows/common/DesignScale.h"
#include "windows/common/ScreenFit.h"
#include "windows/common/WindowPlacement.h"
#include "windows/record/PictureBox.h"
#include "windows/record/PictureView.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>

namespace {
const QString kPlacementKey = QStringLiteral("imageViewer");
}

// CustomizeWindowHint turns off the default title bar, so each wanted button has its own flag
// here. With a null parent, no other widget deletes this window.
GV010100::GV010100(const ImageList& imageList, const QString& imageFolder)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                           Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("画像"));
    const DesignScale scale(font());
    // Only the starting size: restore() at the end of the constructor may replace it with the
    // stored one.
    resize(scale.size(811, 549));
    boundToScreen(*this);

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("imageTabs"));
    // The index in views_ is also the tab index, which currentView() relies on; only object names
    // and titles count from 1.
    for (int n = 0; n < 3; ++n) {
        views_[size_t(n)] = new PictureView;
        views_[size_t(n)]->setObjectName(QStringLiteral("pictureView%1").arg(n + 1));
        views_[size_t(n)]->box()->setObjectName(QStringLiteral("pictureBox%1").arg(n + 1));
        connect(views_[size_t(n)], &PictureView::zoomChanged, this, &GV010100::showScale);
        tabs_->addTab(views_[size_t(n)], QStringLiteral("画像%1").arg(n + 1));
    }
    // Connected after the tabs are added: the first addTab() makes its page current and emits
    // currentChanged, and showScale() would then use scaleLabel_ while it is still null.
    connect(tabs_, &QTabWidget::currentChanged, this, &GV010100::showScale);

    // Makes an action and the button that shows it. The list of keys must not be empty, since its
    // first key goes into the tooltip, as in "100% (Ctrl+1)".
    auto addCommand = [this](const QString& text, const QString& name, const QList<QKeySequence>& keys,
                             void (GV010100::*slot)()) {
        auto* action = new QAction(text, this);
        action->setObjectName(name);
        action->setShortcuts(keys);
        action->setToolTip(text + QStringLiteral(" (") + keys.first().toString(QKeySequence::NativeText) +
                           u')');
        connect(action, &QAction::triggered, this, slot);
        addAction(action);
        auto* button = new QToolButton;
        button->setDefaultAction(action);
        return button;
    };
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(6, 4, 6, 0);
    bar->addWidget(addCommand(QStringLiteral("全体表示"), QStringLiteral("fitAction"),
                              {QKeySequence(Qt::CTRL | Qt::Key_0), QKeySequence(Qt::Key_F)}, &GV010100::fit));
    bar->addWidget(addCommand(QStringLiteral("100%"), QStringLiteral("actualSizeAction"),
                              {QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::Key_1)},
                              &GV010100::actualSize));
    // Ctrl+= is listed because plus and equals share a key on many keyboards, where plus would
    // need Shift as well.
    bar->addWidget(
        addCommand(QStringLiteral("拡大"), QStringLiteral("zoomInAction"),
                   {QKeySequence(Qt::Key_Plus), QKeySequence::ZoomIn, QKeySequence(Qt::CTRL | Qt::Key_Equal)},
                   &GV010100::zoomIn));
    bar->addWidget(addCommand(QStringLiteral("縮小"), QStringLiteral("zoomOutAction"),
                              {QKeySequence(Qt::Key_Minus), QKeySequence::ZoomOut}, &GV010100::zoomOut));
    scaleLabel_ = new QLabel;
    scaleLabel_->setObjectName(QStringLiteral("scaleLabel"));
    bar->addWidget(scaleLabel_);
    bar->addStretch();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Nesting the bar in the window's layout makes the window the parent of the buttons and the
    // label, which were created without one.
    layout->addLayout(bar);
    layout->addWidget(tabs_);
    for (int n = 0; n < 3; ++n)
        load(views_[size_t(n)]->box(), imageList[size_t(n)], imageFolder);
    // The size the user gave the viewer last time, kept on the screens there are now.
    WindowPlacement::restore(this, kPlacementKey);
    // Called by hand once, because the first tab became current before currentChanged was
    // connected.
    showScale();
}

GV010100::~GV010100() {
    WindowPlacement::save(this, kPlacementKey);
}

// The index must be 0 to 2; it is not checked.
PictureBox* GV010100::pictureBox(int index) const {
    return views_[size_t(index)]->box();
}

PictureView* GV010100::currentView() const {
    // currentIndex() is -1 when a tab widget has no page, so the clamp keeps the index inside
    // views_.
    return views_[size_t(std::clamp(tabs_->currentIndex(), 0, 2))];
}

void GV010100::fit() {
    currentView()->fit();
}

void GV010100::actualSize() {
    currentView()->setZoom(1.0);
}

void GV010100::zoomIn() {
    currentView()->zoomIn();
}

void GV010100::zoomOut() {
    currentView()->zoomOut();
}

void GV010100::showScale() {
    const PictureView* view = currentView();
    const double scale = view->shownScale();
    if (scale <= 0) {
        scaleLabel_->clear();
        return;
    }
    const QString percent = QString::number(std::lround(scale * 100)) + u'%';
    // An unset zoom means that the picture is fitted. A scale of 0.4567 gives "46%" at a chosen
    // zoom and "全体表示（46%）" when fitted.
    scaleLabel_->setText(view->zoom() ? percent : QStringLiteral("全体表示（%1）").arg(percent));
}

void GV010100::load(PictureBox* box, const OptText& location, const QString& imageFolder) {
    if (!location || location->isEmpty())
        return;
    const QString text = *location;
    const QUrl url(text);
    const QString scheme = url.scheme().toLower();
    // Absolute paths are sorted out before the scheme is looked at: QUrl reads "C:/a.jpg" as an
    // address with the scheme "c", which would be refused below.
    if (!QDir::isAbsolutePath(text)) {
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
            box->loadAddress(url);
            return;
        }
        if (!scheme.isEmpty()) {
            box->showFailed(); // no other scheme is read
            return;
        }
    }
    if (imageFolder.isEmpty()) {
        // Without a register there is no folder a row's file may be read from.
        box->showFailed(PictureRead::problemText(PictureRead::Problem::NotInFolder));
        return;
    }
    // Saved records name their images bare; a path is read only when it lies in the folder.
    if (QDir::isAbsolutePath(text)) {
        box->loadFile(text, imageFolder);
        return;
    }
    // What is left is relative: "a.jpg" becomes a file in the folder, while "sub/a.jpg" is refused
    // for its separator.
    if (const std::optional<QString> path = ImageFiles::pathInFolder(imageFolder, text))
        box->loadFile(*path, imageFolder);
    else
        box->showFailed();
}
