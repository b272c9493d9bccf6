#include "save/RecordSave.h"

#include "pictures/ImageFiles.h"
#include "save/ImageDownload.h"
#include "save/PictureCleanup.h"
#include "save/PictureIntent.h"
#include "store/DbMNG.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

RecordSave::RecordSave(QObject* parent) : QObject(parent), download_(new ImageDownload(this)) {
    connect(download_, &ImageDownload::written, this,
            [this](const QString&) { step(QStringLiteral("downloaded")); });
    connect(download_, &ImageDownload::finished, this, [this](const QString& error) {
        if (!running_)
            return;
        if (held_)
            downloadsEnded_ = error;
        else
            downloadsFinished(error);
    });
}

RecordSave::~RecordSave() {
    // A save still storing its row ends on its own worker thread; what it leaves is settled by
    // the next save (see PictureIntent). One not yet storing takes its files away.
    abort();
}

bool RecordSave::isDownloading() const {
    return download_->isRunning();
}

void RecordSave::step(const QString& name) const {
    if (hook_)
        hook_(name);
}

void RecordSave::start(const Request& request) {
    request_ = request;
    newFiles_.clear();
    downloadSlots_.clear();
    unshownLocal_.clear();
    notes_.clear();
    running_ = true;
    downloadsEnded_.reset();
    const OptText& id = request_.record.getAuctionID();
    ImageList names = request_.record.getImageList().value_or(ImageList{});

    const bool writesPictures = std::any_of(request_.pictures.begin(), request_.pictures.end(),
                                            [](const auto& p) { return p.has_value(); });
    const std::optional<QString> folder = ImageFiles::folderOf(request_.dbFilePath);
    if (!folder && (writesPictures || !request_.dropped.isEmpty())) {
        fail(QStringLiteral("画像フォルダの場所を決められないため保存できませんでした。"
                            "拡張子 .gvb のファイル名で保存してください。\n") +
             QDir::toNativeSeparators(request_.dbFilePath));
        return;
    }
    folder_ = folder.value_or(QString());
    // What an earlier save that was stopped left is settled first, so its names are free again.
    PictureIntent::settleLeftovers(request_.dbFilePath, folder_);

    // Every new picture gets a name of this record's own, free in the folder and among the
    // names the record keeps.
    QStringList taken;
    for (size_t n = 0; n < 3; ++n)
        if (!request_.pictures[n] && names[n] && !names[n]->isEmpty())
            taken << *names[n];
    QStringList created;
    for (size_t n = 0; n < 3; ++n) {
        if (!request_.pictures[n])
            continue;
        // A picture kept as it is keeps its extension, a copy that of its source; the others are
        // written as JPEG.
        const NewPicture& picture = *request_.pictures[n];
        QString extension = picture.extension;
        if (extension.isEmpty() && !picture.copyOf.isEmpty())
            extension = QFileInfo(picture.copyOf).suffix().toLower();
        if (extension.isEmpty() || !ImageFiles::isSafeName(extension))
            extension = QStringLiteral("jpg");
        const QString name =
            ImageFiles::newName(folder_, id.value_or(QString()), int(n) + 1, extension, taken);
        taken << name;
        created << name;
        names[n] = name;
    }
    request_.record.setImageList(names);

    if (!created.isEmpty() || !request_.dropped.isEmpty()) {
        intent_ = std::make_unique<PictureIntent>(request_.dbFilePath, folder_);
        QString error;
        if (!intent_->record(created + request_.dropped, &error)) {
            intent_.reset();
            fail(error);
            return;
        }
        step(QStringLiteral("listed"));
    }

    QList<ImageDownload::Item> downloads;
    const QDir dir(folder_);
    for (size_t n = 0; n < 3; ++n) {
        if (!request_.pictures[n])
            continue;
        const NewPicture& picture = *request_.pictures[n];
        const QString path = dir.filePath(*names[n]);
        if (!picture.address.isEmpty()) {
            downloads.append({picture.address, *names[n]});
            downloadSlots_ << n;
            newFiles_ << path;
            continue;
        }
        QString error;
        if (!picture.copyOf.isEmpty()) {
            const std::optional<QString> source = ImageFiles::pathInFolder(folder_, picture.copyOf);
            newFiles_ << path;
            if (!source || !QFile::copy(*source, path))
                error = QStringLiteral("画像ファイルを複製できないため保存できませんでした。"
                                       "画像フォルダに書き込めるか確かめてください。\n") +
                        QDir::toNativeSeparators(source.value_or(picture.copyOf));
        } else if (!picture.bytes.isEmpty()) {
            error = ImageDownload::writeBytes(picture.bytes, path);
            newFiles_ << path;
            if (picture.image.isNull())
                unshownLocal_ << QStringLiteral("画像%1（%2）").arg(n + 1).arg(*names[n]);
        } else {
            error = ImageDownload::writeJpeg(picture.image, path);
            newFiles_ << path;
        }
        if (!error.isEmpty()) {
            fail(error);
            return;
        }
        step(QStringLiteral("written"));
    }
    if (!downloads.isEmpty()) {
        download_->start(folder_, downloads,
                         [this](qsizetype download, const QString& extension, QString* error) {
                             return nameForKept(download, extension, error);
                         });
        return;
    }
    store();
}

QString RecordSave::nameForKept(qsizetype download, const QString& extension, QString* error) {
    const size_t n = downloadSlots_.value(download);
    ImageList names = request_.record.getImageList().value_or(ImageList{});
    QStringList taken;
    for (const OptText& name : names)
        if (name && !name->isEmpty())
            taken << *name;
    const QString name = ImageFiles::newName(folder_, request_.record.getAuctionID().value_or(QString()),
                                             int(n) + 1, extension, taken);
    // Listed before its file is made, like every other file of the save.
    if (!intent_ || !intent_->add(name, error))
        return QString();
    step(QStringLiteral("listed"));
    names[n] = name;
    request_.record.setImageList(names);
    newFiles_ << QDir(folder_).filePath(name);
    return name;
}

void RecordSave::setHeld(bool held) {
    held_ = held;
    if (held || !downloadsEnded_)
        return;
    const QString error = *std::exchange(downloadsEnded_, std::nullopt);
    if (running_)
        downloadsFinished(error);
}

void RecordSave::downloadsFinished(const QString& error) {
    if (!error.isEmpty())
        fail(QStringLiteral(
                 "画像をダウンロードできなかったため保存を中止しました。もう一度保存してください。\n") +
             error);
    else
        store();
}

void RecordSave::store() {
    storing_ = true;
    store_ = std::make_unique<DbMNG>();
    store_->setDbFilePath(request_.dbFilePath);
    store_->setGavelord(request_.record);
    if (request_.replaceSameId)
        store_->setInsertFlag(DbMNG::INSERT_FLAG_REPLACE);
    if (request_.replacedRowId)
        store_->setReplacedRowId(*request_.replacedRowId);
    if (request_.replacedAuctionId)
        store_->setReplacedAuctionId(*request_.replacedAuctionId);
    store_->setImportRunWorkerCompleted([this](const WorkResult& result) { settle(result); });
    step(QStringLiteral("storing"));
    store_->Import();
}

void RecordSave::settle(const WorkResult& result) {
    step(result.isError() ? QStringLiteral("refused") : QStringLiteral("stored"));
    if (result.isError()) {
        PictureCleanup::removeFiles(newFiles_);
    } else {
        saved_ = request_.record;
        QStringList lines = unshownLocal_;
        for (const ImageDownload::Unshown& picture : download_->unshown())
            lines << QStringLiteral("画像%1（%2）: %3")
                         .arg(downloadSlots_.value(picture.index) + 1)
                         .arg(picture.fileName, picture.reason);
        if (!lines.isEmpty())
            notes_ = QStringLiteral("次の画像はこのプログラムでは表示できないため、届いたままのファイルで"
                                    "保存しました。\n") +
                     lines.join(u'\n');
        PictureCleanup::removeUnused(request_.dbFilePath, folder_, request_.dropped);
    }
    step(QStringLiteral("settled"));
    if (intent_)
        intent_->finish();
    intent_.reset();
    running_ = false;
    storing_ = false;
    // The store stays until the next save: this runs inside its completion.
    emit finished(result);
}

void RecordSave::fail(const QString& error) {
    abort();
    emit finished(WorkResult::error(error));
}

void RecordSave::abort() {
    if (!running_ || storing_)
        return;
    download_->abort();
    PictureCleanup::removeFiles(newFiles_);
    newFiles_.clear();
    if (intent_)
        intent_->finish();
    intent_.reset();
    running_ = false;
}
