#include "windows/record/RecordMode.h"

#include "windows/common/UserDialogs.h"
#include "windows/record/GV010000.h"
#include "windows/record/ManualMode.h"

namespace {

const QString kWarning = QStringLiteral("警告");

// What an edit-mode save of a new auction ID means.
enum class IdChange { Rename, Copy, Cancel };

IdChange askIdChange(QWidget* parent, const QString& oldId, const QString& newId) {
    MessageRequest question;
    question.text =
        QStringLiteral("オークションIDが「%1」から「%2」に変更されています。\n"
                       "このレコードのIDを変更するか、別のレコードとして保存するかを選んでください。")
            .arg(oldId, newId);
    question.caption = QStringLiteral("確認");
    question.buttons = Msg::Buttons::YesNoCancel;
    question.icon = Msg::Icon::Question;
    question.buttonTexts = {QStringLiteral("IDを変更"), QStringLiteral("別のレコードとして保存"),
                            QStringLiteral("キャンセル")};
    switch (UserDialogs::instance().message(parent, question)) {
    case Msg::Answer::Yes:
        return IdChange::Rename;
    case Msg::Answer::No:
        return IdChange::Copy;
    default:
        return IdChange::Cancel;
    }
}

} // namespace

class FetchMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("オークション情報取得"); }
    bool fetches() const override { return true; }
    // Its pictures come from the addresses of the fetched auction.
    bool takesLocalImages() const override { return false; }

    void save(GV010000& w) override {
        if (!w.fetched_) {
            showMessage(&w, QStringLiteral("オークション情報が取得できません。"), kWarning, Msg::Buttons::Ok,
                        Msg::Icon::Warning);
            w.abortSave();
            return;
        }
        if (!w.chooseDatabaseFile()) {
            w.abortSave();
            return;
        }
        // What the user typed beside the fetched item; the auction ID stays the fetched one,
        // whatever the box shows now, and each image is downloaded under a name of its own.
        const Gavelord& fetched = *w.fetched_;
        Gavelord record = w.form_->record();
        record.setAuctionID(fetched.getAuctionID());
        record.setImageList(ImageList{});
        RecordSave::Request request;
        const ImageList addresses = fetched.getImageList().value_or(ImageList{});
        for (size_t n = 0; n < 3; ++n)
            if (addresses[n] && !addresses[n]->isEmpty())
                request.pictures[n] = RecordSave::NewPicture{{}, QUrl(*addresses[n]), {}, {}, {}};
        request.dbFilePath = w.dbFilePath;
        request.record = record;
        w.startSave(request);
    }
};

class EditMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("DBレコード編集"); }
    bool editsStoredRow() const override { return true; }
    void prepare(GV010000& w) override { ManualMode::allowTyping(w); }

    void save(GV010000& w) override {
        const Gavelord& stored = w.form_->shown();
        Gavelord record = w.form_->record();
        if (!ManualMode::check(w, record, &stored)) {
            w.abortSave();
            return;
        }
        ImageList kept = stored.getImageList().value_or(ImageList{});
        QStringList dropped;
        RecordSave::Request request;
        request.dbFilePath = w.dbFilePath;
        request.pictures = w.localPictures(kept, dropped);
        const QString oldId = w.auctionID;
        const QString newId = record.getAuctionID().value_or(QString());
        if (w.rowId_) {
            // A row stored without an auction ID gets one now; an ID already stored fails it.
            request.replacedRowId = w.rowId_;
        } else if (newId != oldId) {
            const IdChange meant = askIdChange(&w, oldId, newId);
            if (meant == IdChange::Cancel) {
                w.abortSave();
                return;
            }
            // The pictures kept are copied under names of the new ID: a renamed row drops
            // the old files once it is stored, a copy leaves them to the row it was made from.
            for (size_t n = 0; n < 3; ++n) {
                if (!kept[n] || kept[n]->isEmpty())
                    continue;
                request.pictures[n] = RecordSave::NewPicture{{}, {}, *kept[n], {}, {}};
                if (meant == IdChange::Rename)
                    dropped << *kept[n];
                kept[n].reset();
            }
            if (meant == IdChange::Rename)
                request.replacedAuctionId = oldId;
            else
                dropped.clear();
        } else {
            request.replaceSameId = true;
        }
        record.setImageList(kept);
        request.record = record;
        request.dropped = dropped;
        w.startSave(request);
    }
};

class CopyMode : public ManualMode {
public:
    QString title() const override { return QStringLiteral("オークション情報手入力（複製）"); }
    // The description's edit comes with the record, as in edit mode: a typed one is corrected as
    // text, one the service gave stays as it came.
    void prepare(GV010000& w) override { ManualMode::allowTyping(w); }
};

std::unique_ptr<RecordMode> RecordMode::fetchMode() {
    return std::make_unique<FetchMode>();
}

std::unique_ptr<RecordMode> RecordMode::editMode() {
    return std::make_unique<EditMode>();
}

std::unique_ptr<RecordMode> RecordMode::manualMode() {
    return std::make_unique<ManualMode>();
}

std::unique_ptr<RecordMode> RecordMode::copyMode() {
    return std::make_unique<CopyMode>();
}
