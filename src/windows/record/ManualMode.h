#pragma once

#include "store/Gavelord.h"
#include "windows/record/RecordForm.h"
#include "windows/record/RecordMode.h"

class RecordModeHost;

// Manual mode: a record typed in full, for auctions the web service cannot give. Every field
// takes typing, the description is plain text, the pictures come from local files; the save
// checks what cannot be stored, then asks for the file and inserts the row like a fetched one.
class ManualMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("オークション情報手入力"); }
    void prepare(RecordModeHost& host) override;
    std::optional<RecordSave::Request> save(RecordModeHost& host) override;

    // The HTML that shows the typed text exactly (see RecordForm::descriptionHtml).
    static QString descriptionHtml(const QString& plainText) {
        return RecordForm::descriptionHtml(plainText);
    }

    // The record the form holds, checked for the save: false, after a warning naming the field
    // (shown with the focus), when something cannot be stored. A time is stored as
    // "yyyy/MM/dd HH:mm", an empty one as none. A value equal to the stored record's passes.
    static bool check(RecordModeHost& host, Gavelord& record, const Gavelord* stored = nullptr);

private:
    static bool checkTime(RecordModeHost& host, RecordForm::Field field, const QString& name, OptText& value);
    static bool checkDigits(RecordModeHost& host, RecordForm::Field field, const QString& name,
                            const OptText& value);
    static void refuse(RecordModeHost& host, RecordForm::Field field, const QString& text);
};
