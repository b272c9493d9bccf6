#pragma once

#include "platform/BackgroundWorker.h"
#include "store/Gavelord.h"

#include <QImage>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class DbMNG;
class ImageDownload;
class PictureIntent;

// One save of a record into a database file, its pictures included, without any window: the
// new pictures are written (or downloaded, or copied from pictures the register has) into the
// image folder under names of the record's own, the row is stored, and then the files settle:
// those of a refused row go, those that a committed row no longer names go unless another row
// names them. No file that a row names is ever written over. A list of the files the save may
// leave behind is written before the first of them (PictureIntent), so a save killed at any
// point is settled by the next one.
class RecordSave : public QObject {
    Q_OBJECT
public:
    // What one picture slot of the saved record gets; a slot without one keeps the name the
    // record has there.
    struct NewPicture {
        QImage image;   // a picture the user gave
        QUrl address;   // or one to download
        QString copyOf; // or a copy of a picture of the register (a bare name)
        // A file's bytes to keep as they are (a JPEG, or a picture this program cannot decode)
        // under a name with that extension (without the dot); the image is then only shown.
        QByteArray bytes;
        QString extension;
    };
    struct Request {
        QString dbFilePath;
        Gavelord record;
        std::array<std::optional<NewPicture>, 3> pictures;
        // Names the stored row names now and the saved record will not.
        QStringList dropped;
        // How the row is stored: inserted (by default), replacing the row of the same auction
        // ID, replacing a row without an auction ID, or giving the row of another auction ID
        // this record.
        bool replaceSameId = false;
        std::optional<std::int64_t> replacedRowId;
        std::optional<QString> replacedAuctionId;
    };

    explicit RecordSave(QObject* parent = nullptr);
    ~RecordSave() override;

    void start(const Request& request);
    // Stops a save whose pictures are downloading: its files go, no row is stored and no
    // finished() follows. A save whose row is being stored goes on to its end.
    void abort();
    bool isRunning() const { return running_; }
    // While held, the end of the downloads waits (for the answer to a question, say); the save
    // goes on when released.
    void setHeld(bool held);
    bool isDownloading() const;
    // Whether the row is being stored (past the point where abort() stops it).
    bool isStoring() const { return storing_; }

    // The record as stored by the last save that succeeded, with its picture names.
    const Gavelord& saved() const { return saved_; }
    // What the last save that succeeded tells beside its success: the pictures it kept as they
    // came that this program cannot show (empty when none).
    const QString& notes() const { return notes_; }

    // Called at each step that leaves something on disk (for tests that stop a save there).
    using StepHook = std::function<void(const QString& step)>;
    void setStepHook(StepHook hook) { hook_ = std::move(hook); }

signals:
    // The save has ended and its files have settled; an error for the user, or done.
    void finished(const WorkResult& result);

private:
    void step(const QString& name) const;
    void fail(const QString& error);
    void downloadsFinished(const QString& error);
    void store();
    void settle(const WorkResult& result);
    QString nameForKept(qsizetype download, const QString& extension, QString* error);

    Request request_;
    QString folder_;
    QStringList newFiles_;
    // The picture slot of each download, and the names the record's slots take.
    QList<size_t> downloadSlots_;
    QStringList unshownLocal_;
    QString notes_;
    Gavelord saved_;
    bool running_ = false;
    bool storing_ = false;
    bool held_ = false;
    std::optional<QString> downloadsEnded_;
    std::unique_ptr<PictureIntent> intent_;
    std::unique_ptr<DbMNG> store_;
    ImageDownload* download_;
    StepHook hook_;
};
