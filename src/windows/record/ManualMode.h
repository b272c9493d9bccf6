#pragma once

#include "Gavelord.h"
#include "RecordMode.h"

class QLineEdit;
class QWidget;

// Manual mode: a record typed in full, for auctions the web service cannot give. Every field
// takes typing, the description is plain text, the pictures come from local files; the save
// checks what cannot be stored, then asks for the file and inserts the row like a fetched one.
class ManualMode : public RecordMode {
public:
    QString title() const override { return QStringLiteral("オークション情報手入力"); }
    void prepare(GV010000& window) override;
    void save(GV010000& window) override;

    // The HTML that shows the typed text exactly: "<", ">", "&" and quotes escaped, each line
    // break as "<br>", and blanks that a browser would fold as non-breaking spaces.
    static QString descriptionHtml(const QString& plainText);

private:
    // The field's text checked for the save: false, after a warning naming the field, when it
    // cannot be stored. A time is stored as "yyyy/MM/dd HH:mm", an empty one as none.
    static bool checkTime(GV010000& window, QLineEdit* field, const QString& name, OptText& value);
    static bool checkDigits(GV010000& window, QLineEdit* field, const QString& name);
    static void refuse(GV010000& window, QWidget* field, const QString& text);
};
