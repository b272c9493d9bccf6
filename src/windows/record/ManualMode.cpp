#include "windows/record/ManualMode.h"

#include "save/RecordSave.h"
#include "windows/common/UserDialogs.h"
#include "windows/record/RecordModeHost.h"
#include "windows/record/ServiceTime.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {
const QString kWarning = QStringLiteral("警告");
} // namespace

void ManualMode::prepare(RecordModeHost& host) {
    host.form().allowTyping();
    // The description is typed as plain text where the other modes show its HTML.
    host.useDescriptionEdit();
    // The total is an amount from the start ("0"), so a record saved without a price typed
    // stores one; an untouched window still has nothing to save.
    host.sumTotal();
    host.form().markSaved(host.form().record());
}

void ManualMode::refuse(RecordModeHost& host, RecordForm::Field field, const QString& text) {
    showMessage(host.messageParent(), text, kWarning, Msg::Buttons::Ok, Msg::Icon::Warning);
    // The field on its tab, ready for the correction.
    host.form().focus(field);
}

bool ManualMode::checkTime(RecordModeHost& host, RecordForm::Field field, const QString& name,
                           OptText& value) {
    if (!value || value->trimmed().isEmpty()) {
        value.reset();
        return true;
    }
    const QString typed = value->trimmed();
    QDateTime time = QDateTime::fromString(typed, ServiceTime::DISPLAY_FORMAT);
    // A day without a time is taken as its first minute.
    if (!time.isValid())
        if (const QDate day = QDate::fromString(typed, QStringLiteral("yyyy/M/d")); day.isValid())
            time = QDateTime(day, QTime(0, 0));
    if (!time.isValid()) {
        refuse(host, field,
               QStringLiteral("%1を日時として読み取れません。\n「2015/01/09 22:30」のように年/月/日 時:分で"
                              "入力するか（日付だけなら 00:00 になります）、空欄にしてください。")
                   .arg(name));
        return false;
    }
    value = time.toString(ServiceTime::DISPLAY_FORMAT);
    return true;
}

bool ManualMode::checkDigits(RecordModeHost& host, RecordForm::Field field, const QString& name,
                             const OptText& value) {
    static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
    if (digitsOnly.match(value.value_or(QString())).hasMatch())
        return true;
    refuse(host, field, QStringLiteral("%1には数字だけを入力してください。").arg(name));
    return false;
}

bool ManualMode::check(RecordModeHost& host, Gavelord& record, const Gavelord* stored) {
    using Field = RecordForm::Field;
    const QString id = record.getAuctionID().value_or(QString()).trimmed();
    if (id.isEmpty()) {
        refuse(host, Field::AuctionId, QStringLiteral("オークションIDを入力してください。"));
        return false;
    }
    record.setAuctionID(id);
    // A value as it is stored passes: a row imported with other forms can still be corrected
    // elsewhere.
    const auto same = [stored](OptText (*get)(const Gavelord&), const OptText& value) {
        return stored && get(*stored) == value;
    };
    const auto digits = [&](Field field, const QString& name, OptText (*get)(const Gavelord&)) {
        return same(get, get(record)) || checkDigits(host, field, name, get(record));
    };
    OptText start = record.getStarttime();
    OptText end = record.getEndtime();
    const auto time = [&](Field field, const QString& name, OptText (*get)(const Gavelord&), OptText& value) {
        return same(get, value) || checkTime(host, field, name, value);
    };
    if (!digits(Field::Price, QStringLiteral("現在（落札）価格"),
                [](const Gavelord& g) { return g.getPrice(); }) ||
        !digits(Field::Bids, QStringLiteral("入札数"), [](const Gavelord& g) { return g.getBids(); }) ||
        !digits(Field::InitPrice, QStringLiteral("開始価格"),
                [](const Gavelord& g) { return g.getInitprice(); }) ||
        !time(
            Field::StartTime, QStringLiteral("開始日時"), [](const Gavelord& g) { return g.getStarttime(); },
            start) ||
        !time(
            Field::EndTime, QStringLiteral("終了日時"), [](const Gavelord& g) { return g.getEndtime(); },
            end) ||
        !digits(Field::BidOrBuy, QStringLiteral("希望落札価格"),
                [](const Gavelord& g) { return g.getBidorbuy(); }) ||
        !digits(Field::Fee, QStringLiteral("振込手数料"), [](const Gavelord& g) { return g.getOrg_tax(); }) ||
        !digits(Field::Shipping, QStringLiteral("送料"), [](const Gavelord& g) { return g.getOrg_send(); }))
        return false;
    record.setStarttime(start);
    record.setEndtime(end);
    return true;
}

std::optional<RecordSave::Request> ManualMode::save(RecordModeHost& host) {
    Gavelord record = host.form().record();
    if (!check(host, record) || !host.chooseDatabaseFile())
        return std::nullopt;
    // A new record: every picture the user gave is new, and it has no names yet.
    ImageList kept;
    QStringList dropped;
    RecordSave::Request request;
    request.pictures = host.localPictures(kept, dropped);
    record.setImageList(kept);
    request.dbFilePath = host.databaseFile();
    request.record = record;
    return request;
}
