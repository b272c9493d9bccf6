#include "windows/record/RecordMode.h"

#include "windows/common/UserDialogs.h"
#include "windows/record/ManualMode.h"
#include "windows/record/RecordForm.h"
#include "windows/record/RecordModeHost.h"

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

    std::optional<RecordSave::Request> save(RecordModeHost& host) override {
        if (!host.fetchedAuction()) {
            showMessage(host.messageParent(), QStringLiteral("オークション情報が取得できません。"), kWarning,
                        Msg::Buttons::Ok, Msg::Icon::Warning);
            return std::nullopt;
        }
        if (!host.chooseDatabaseFile())
            return std::nullopt;
        // What the user typed beside the fetched item; the auction ID stays the fetched one,
        // whatever the box shows now, and each image is downloaded under a name of its own.
        const Gavelord& fetched = *host.fetchedAuction();
        Gavelord record = host.form().record();
        record.setAuctionID(fetched.getAuctionID());
        record.setImageList(ImageList{});
        RecordSave::Request request;
        const ImageList addresses = fetched.getImageList().value_or(ImageList{});
        for (size_t n = 0; n < 3; ++n)
            if (addresses[n] && !addresses[n]->isEmpty())
                request.pictures[n] = RecordSave::NewPicture{{}, QUrl(*addresses[n]), {}, {}, {}};
        request.dbFilePath = host.databaseFile();
        request.record = record;
        return request;
    }
};

class EditMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("DBレコード編集"); }
    bool editsStoredRow() const override { return true; }
    void prepare(RecordModeHost& host) override { host.form().allowTyping(); }

    std::optional<RecordSave::Request> save(RecordModeHost& host) override {
        const Gavelord& stored = host.form().shown();
        Gavelord record = host.form().record();
        if (!ManualMode::check(host, record, &stored))
            return std::nullopt;
        ImageList kept = stored.getImageList().value_or(ImageList{});
        QStringList dropped;
        RecordSave::Request request;
        request.dbFilePath = host.databaseFile();
        request.pictures = host.localPictures(kept, dropped);
        const QString oldId = host.storedAuctionId();
        const QString newId = record.getAuctionID().value_or(QString());
        if (const std::optional<std::int64_t> rowId = host.storedRowId()) {
            // A row stored without an auction ID gets one now; an ID already stored fails it.
            request.replacedRowId = rowId;
        } else if (newId != oldId) {
            const IdChange meant = askIdChange(host.messageParent(), oldId, newId);
            if (meant == IdChange::Cancel)
                return std::nullopt;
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
        return request;
    }
};

class CopyMode : public ManualMode {
public:
    QString title() const override { return QStringLiteral("オークション情報手入力（複製）"); }
    // The description's edit comes with the record, as in edit mode: a typed one is corrected as
    // text, one the service gave stays as it came.
    void prepare(RecordModeHost& host) override { host.form().allowTyping(); }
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
