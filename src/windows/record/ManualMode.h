#pragma once

#include "store/Gavelord.h"
#include "windows/record/RecordForm.h"
#include "windows/record/RecordMode.h"

class GV010000;

// Manual mode: a record typed in full, for auctions the web service cannot give. Every field
// takes typing, the description is plain text, the pictures come from local files; the save
// checks what cannot be stored, then asks for the file and inserts the row like a fetched one.
class ManualMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("オークション情報手入力"); }
    void prepare(GV010000& window) override;
    void save(GV010000& window) override;

    // The HTML that shows the typed text exactly (see RecordForm::descriptionHtml).
    static QString descriptionHtml(const QString& plainText) {
        return RecordForm::descriptionHtml(plainText);
    }

    // Every field that the service fills takes typing, with the checks of typed amounts.
    static void allowTyping(GV010000& window);
    // The record the form holds, checked for the save: false, after a warning naming the field
    // (shown with the focus), when something cannot be stored. A time is stored as
    // "yyyy/MM/dd HH:mm", an empty one as none. A value equal to the stored record's passes.
    static bool check(GV010000& window, Gavelord& record, const Gavelord* stored = nullptr);

private:
    static bool checkTime(GV010000& window, RecordForm::Field field, const QString& name, OptText& value);
    static bool checkDigits(GV010000& window, RecordForm::Field field, const QString& name,
                            const OptText& value);
    static void refuse(GV010000& window, RecordForm::Field field, const QString& text);
};
