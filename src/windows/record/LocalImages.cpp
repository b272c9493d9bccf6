/*
 * Lets the user put a picture into one of three tabs or take it out, and remembers for each tab
 * what changed. The file dialog, the clipboard and drops lead to setFromFile() or setImage(),
 * removal to remove(); these update the tab's slot and its box together. The actions work on the
 * current tab, while the event filter on the boxes works on the tab of the box that got the event.
 * A slot holds the decoded image and, for some files, also their own bytes and extension.
 */
#include "windows/record/LocalImages.h"

#include "pictures/PictureRead.h"
#include "windows/common/DialogFolders.h"
#include "windows/common/UserDialogs.h"
#include "windows/record/PictureBox.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QImageReader>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QUrl>

namespace {

// The first local file named by the data (a dragged or copied file, or its path as text).
std::optional<QString> localFileOf(const QMimeData* data) {
    if (!data)
        return std::nullopt;
    // Web links in the list are skipped, so a local file after them is still found.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return url.toLocalFile();
    if (data->hasText()) {
        const QString text = data->text().trimmed();
        const QUrl url(text);
        if (url.isLocalFile())
            return url.toLocalFile();
        // Copied text is mostly not a path, so it counts only as a single line naming an existing
        // file by its absolute path. A "file:" address was taken above without that test; reading
        // it reports a missing file.
        if (!text.isEmpty() && !text.contains(u'\n') && QFileInfo(text).isAbsolute() &&
            QFileInfo(text).isFile())
            return text;
    }
    return std::nullopt;
}

} // namespace

// The boxes must stand in the order of the tabs, since one index serves both and the slots. The
// window becomes the parent and so deletes this object.
LocalImages::LocalImages(QWidget* window, QTabWidget* tabs, const std::array<PictureBox*, 3>& boxes)
    : QObject(window), window_(window), tabs_(tabs), boxes_(boxes) {
    openAction_ = new QAction(QStringLiteral("画像ファイルを開く(&O)…"), this);
    openAction_->setObjectName(QStringLiteral("openImageAction"));
    openAction_->setToolTip(QStringLiteral("表示している画像タブに画像ファイルを読み込みます"));
    connect(openAction_, &QAction::triggered, this, &LocalImages::openFile);

    pasteAction_ = new QAction(QStringLiteral("貼り付け(&V)"), this);
    pasteAction_->setObjectName(QStringLiteral("pasteImageAction"));
    pasteAction_->setToolTip(QStringLiteral("クリップボードの画像を表示している画像タブに貼り付けます"));
    pasteAction_->setShortcut(QKeySequence::Paste);
    // A focused text box takes Ctrl+V for itself first.
    pasteAction_->setShortcutContext(Qt::WindowShortcut);
    connect(pasteAction_, &QAction::triggered, this, [this] { setFromClipboard(current()); });
    // A shortcut works only for an action that belongs to a widget. The other two actions have no
    // shortcut and need no such place.
    window->addAction(pasteAction_);

    removeAction_ = new QAction(QStringLiteral("画像を外す(&R)"), this);
    removeAction_->setObjectName(QStringLiteral("removeImageAction"));
    removeAction_->setToolTip(QStringLiteral("表示している画像タブの画像を外します"));
    connect(removeAction_, &QAction::triggered, this, [this] { remove(current()); });

    for (PictureBox* box : boxes_) {
        // Without this Qt sends the box no drag or drop events, and the filter installed below
        // would see none.
        box->setAcceptDrops(true);
        box->setEmptyText(
            QStringLiteral("右クリックのメニュー、貼り付け（Ctrl+V）または画像ファイルのドロップで"
                           "画像を設定できます"));
        box->installEventFilter(this);
    }
}

void LocalImages::addActions(QMenu* menu) const {
    menu->addAction(openAction_);
    menu->addAction(pasteAction_);
    menu->addSeparator();
    menu->addAction(removeAction_);
}

// Disabling the open action also stops drops, because eventFilter() asks that action whether a
// drop is allowed.
void LocalImages::setEnabled(bool enabled) {
    for (QAction* action : {openAction_, pasteAction_, removeAction_})
        action->setEnabled(enabled);
}

int LocalImages::current() const {
    return std::clamp(tabs_->currentIndex(), 0, 2);
}

// Any replacement or removal counts, even if the tab ends up showing what it showed before.
bool LocalImages::hasChanges() const {
    return std::any_of(slots_.begin(), slots_.end(),
                       [](const Slot& slot) { return slot.change != Change::None; });
}

void LocalImages::setImage(int n, const QImage& image) {
    Slot& slot = slots_[size_t(n)];
    slot.change = Change::Replaced;
    slot.image = image;
    // Bytes kept from an earlier file must not stay with the new picture. setFromFile() fills them
    // in again after this call when it keeps the file's own.
    slot.bytes.clear();
    slot.extension.clear();
    boxes_[size_t(n)]->showImage(image);
    tabs_->setCurrentIndex(n);
}

void LocalImages::remove(int n) {
    Slot& slot = slots_[size_t(n)];
    slot.change = Change::Removed;
    slot.image = QImage();
    slot.bytes.clear();
    slot.extension.clear();
    boxes_[size_t(n)]->clear();
}

// Resets the record of changes only; the boxes go on showing their pictures.
void LocalImages::clearChanges() {
    for (Slot& slot : slots_)
        slot = Slot();
}

void LocalImages::warn(const QString& text) const {
    showMessage(window_, text, QStringLiteral("警告"), Msg::Buttons::Ok, Msg::Icon::Warning);
}

// Reads the file, decodes it only if the reading succeeded, and then fills slot and box. On
// failure it warns, returns false and leaves the tab's earlier picture and change as they were.
bool LocalImages::setFromFile(int n, const QString& path) {
    // The user chose the file: any folder, but a regular file of a picture's size.
    QByteArray bytes;
    const PictureRead::Problem problem = PictureRead::readFile(path, &bytes);
    const PictureRead::Picture picture =
        problem == PictureRead::Problem::None ? PictureRead::decode(bytes) : PictureRead::Picture{};
    // A picture of a known format that cannot be decoded here is the user's picture all the
    // same: it is kept as it is and shown as a grey box.
    const bool keptUnshown =
        !picture.isShown() && picture.kind.isKnown() && picture.problem != PictureRead::Problem::Broken;
    if (!picture.isShown() && !keptUnshown) {
        // A reading problem comes first, because nothing was decoded then and the picture has no
        // message of its own to give.
        const QString reason =
            problem != PictureRead::Problem::None ? PictureRead::problemText(problem) : picture.message();
        warn(QStringLiteral("画像ファイルを読み込めません。別の画像ファイルを選んでください。\n") +
             QDir::toNativeSeparators(path) + QStringLiteral("（") + reason + QStringLiteral("）"));
        return false;
    }
    lastFolder_ = QFileInfo(path).absolutePath();
    // Must come before the bytes are stored, since setImage() clears them.
    setImage(n, picture.image);
    Slot& slot = slots_[size_t(n)];
    // A JPEG file keeps its own bytes, as does a picture that can't be shown, which has no usable
    // decoded image. A PNG file that was decoded leaves the bytes empty and is held as an image
    // only.
    if (picture.kind.isJpeg() || keptUnshown) {
        slot.bytes = bytes;
        slot.extension = picture.kind.extension;
    }
    // setImage() gave the box the bare image; this replaces it with the picture and its problem,
    // so that the box can show the state.
    if (keptUnshown)
        boxes_[size_t(n)]->showPicture(picture);
    return true;
}

bool LocalImages::setFromClipboard(int n) {
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        // The clipboard may announce an image that can't be converted; the search for a file then
        // still gets its turn.
        if (!image.isNull()) {
            setImage(n, image);
            return true;
        }
    }
    if (const std::optional<QString> file = localFileOf(data))
        return setFromFile(n, *file);
    warn(QStringLiteral("クリップボードに画像がありません。"));
    return false;
}

QString LocalImages::openFilter() {
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    // With "bmp" and "png" supported, the first filter reads "画像ファイル (*.bmp *.png)". The second
    // one leaves other files selectable, which setFromFile() may keep undecoded.
    return QStringLiteral("画像ファイル (%1);;すべてのファイル (*)").arg(patterns.join(u' '));
}

void LocalImages::openFile() {
    // Taken before the dialog opens, so the file goes to the tab that was current then. A
    // cancelled dialog gives no path and changes nothing.
    const int n = current();
    FileDialogRequest request;
    request.kind = FileDialogRequest::Kind::Open;
    request.title = QStringLiteral("画像ファイルを開く");
    request.filter = openFilter();
    if (const std::optional<QString> path =
            DialogFolders::choose(window_, request, DialogFolders::Picture, lastFolder_))
        setFromFile(n, *path);
}

void LocalImages::showContextMenu(int n, const QPoint& globalPos) {
    // The menu's actions work on the current tab, so the clicked box has to become current first.
    tabs_->setCurrentIndex(n);
    QMenu menu(window_);
    menu.setToolTipsVisible(true);
    addActions(&menu);
    // Blocks until the menu closes. The menu doesn't own the actions, so they outlive it.
    menu.exec(globalPos);
}

bool LocalImages::eventFilter(QObject* watched, QEvent* event) {
    const auto found = std::find(boxes_.begin(), boxes_.end(), watched);
    if (found == boxes_.end())
        return QObject::eventFilter(watched, event);
    const int n = int(found - boxes_.begin());
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A click on the picture takes the keys from the text boxes, so that Ctrl+V pastes here.
        tabs_->setFocus(Qt::MouseFocusReason);
        // False lets the box handle the click itself as well.
        return false;
    case QEvent::ContextMenu:
        showContextMenu(n, static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // The enter and move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (openAction_->isEnabled() && localFileOf(drag->mimeData()))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::optional<QString> file = localFileOf(drop->mimeData());
        // A refused drop ends here without being accepted, and the tab stays as it is.
        if (!openAction_->isEnabled() || !file)
            return true;
        drop->acceptProposedAction();
        setFromFile(n, *file);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}
