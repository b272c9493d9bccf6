#pragma once

#include "store/Gavelord.h"

#include <QString>

#include <array>
#include <vector>

class AmountEdit;
class DescriptionView;
class PictureBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QWidget;

// The record window's fields, as the window builds them.
struct RecordWidgets {
    QLineEdit* auctionId = nullptr;
    QLineEdit* title = nullptr;
    QLineEdit* sellerId = nullptr;
    QLineEdit* location = nullptr;
    AmountEdit* price = nullptr;
    QLineEdit* bids = nullptr;
    QLineEdit* initPrice = nullptr;
    QLineEdit* startTime = nullptr;
    QLineEdit* endTime = nullptr;
    QLineEdit* bidOrBuy = nullptr;
    QLineEdit* postNum = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* tel = nullptr;
    QPlainTextEdit* other = nullptr;
    QLineEdit* settlementPrice = nullptr;
    AmountEdit* fee = nullptr;
    AmountEdit* shipping = nullptr;
    QLabel* total = nullptr;
    DescriptionView* descriptionView = nullptr;
    // Where the description is typed as plain text (manual mode); nullptr where it is shown.
    QPlainTextEdit* descriptionEdit = nullptr;
    std::array<PictureBox*, 3> pictures{};
    QTabWidget* infoTabs = nullptr;
};

// The one mapping between the record window's fields and a record. show() fills every field
// from a record, record() reads them back; the record last shown (or saved) is kept, so that
// changed() tells whether the user has altered anything since. Empty fields read as none, as
// the database file stores them. The picture boxes show the record's images; which names the
// record keeps is the record's (the form types no names).
class RecordForm {
public:
    enum class Field {
        AuctionId,
        Title,
        SellerId,
        Location,
        Price,
        Bids,
        InitPrice,
        StartTime,
        EndTime,
        BidOrBuy,
        Fee,
        Shipping
    };

    explicit RecordForm(const RecordWidgets& widgets) : w_(widgets) {}

    const RecordWidgets& widgets() const { return w_; }
    void setDescriptionEdit(QPlainTextEdit* edit) { w_.descriptionEdit = edit; }
    // Bare image names are read from this folder; addresses are loaded from the web.
    void setImageFolder(const QString& folder) { imageFolder_ = folder; }

    Gavelord record() const;
    void show(const Gavelord& record);
    // The record is stored as it is now: it becomes the one changes are told against.
    void markSaved(const Gavelord& record) { shown_ = record; }
    const Gavelord& shown() const { return shown_; }
    bool changed() const { return record() != shown_; }

    // Every field that the service fills takes typing: a count's or an amount's digits only, a
    // time at most as long as its shown form.
    void allowTyping() const;

    // The field's widget, on its tab, with the keyboard focus.
    void focus(Field field) const;
    QLineEdit* lineEdit(Field field) const;

    // The HTML that shows the typed text exactly: "<", ">", "&" and quotes escaped, each line
    // break as "<br>", and blanks that a browser would fold as non-breaking spaces.
    static QString descriptionHtml(const QString& plainText);

private:
    // A line box that shows one column of the record as it is stored.
    struct LineField {
        QString column;
        QLineEdit* edit;
        const char* none = ""; // what the box shows for a value that is none
    };
    std::vector<LineField> lineFields() const;
    void showPictures(const std::optional<ImageList>& images) const;

    RecordWidgets w_;
    QString imageFolder_;
    Gavelord shown_;
};
