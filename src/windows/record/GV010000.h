// GV010000: the auction record window. The number stays: code, tests and issues know the window by it.
#pragma once

#include "platform/BackgroundWorker.h"
#include "save/RecordSave.h"
#include "store/Command.h"
#include "store/Gavelord.h"
#include "windows/record/LocalImages.h"
#include "windows/record/RecordForm.h"
#include "windows/record/RecordModeHost.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class AmountEdit;
class BackgroundWorker;
class DescriptionView;
class RecordMode;
class PictureBox;
class ProgressGroup;
class QAction;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QGroupBox;
class QStatusBar;
class QTabWidget;

// The auction record window: fetch mode (no arguments), manual mode, or edit mode (a database
// file and an auction ID, the record loaded in the constructor). Shown modally. What differs
// between the modes is the mode object's (RecordMode); the fields are the form's (RecordForm),
// the save itself is RecordSave's. The mode asks the window only what RecordModeHost offers.
//
// Fetch mode gets one auction from the web service on the window's own worker, the user adds
// the seller and settlement data, and the save downloads the images beside a database file of
// the user's choice and inserts the row. Manual mode takes the whole record from the user, its
// pictures from local files, and saves like fetch mode. Edit mode shows a stored row and its
// images, lets every field be corrected, takes new pictures too, and saves by replacing the
// row. Closing the window with changes not saved asks whether to save them; closing it cancels
// a running fetch and the downloads of a save; work still running then ends without touching
// the window.
class GV010000 : public QDialog, private RecordModeHost {
    Q_OBJECT
public:
    enum class NewRecord { Fetch, Manual };

    explicit GV010000(QWidget* parent = nullptr);
    explicit GV010000(NewRecord how, QWidget* parent = nullptr);
    GV010000(const QString& dbFilePath, const QString& auctionID, QWidget* parent = nullptr);
    // Edit mode for a row stored without an auction ID, found by its rowid. Its save needs an
    // auction ID and replaces exactly that row.
    GV010000(const QString& dbFilePath, std::int64_t rowId, QWidget* parent = nullptr);
    // A stored row, found as the edit-mode constructors find it: by its auction ID, or by its
    // rowid while it has none.
    struct StoredRow {
        QString dbFilePath;
        QString auctionID;
        std::optional<std::int64_t> rowId;
    };
    // Manual mode holding a copy of that row, for a new record like it: every field but the
    // auction ID and the pictures. Its save asks for the file as a new record's does, proposing
    // the row's register; the row and its picture files are left alone. hasRecord(): the row was
    // found.
    GV010000(const StoredRow& copied, QWidget* parent = nullptr);
    ~GV010000() override;

    // What the window holds: the fetched or last saved record, and the database file.
    const std::optional<Gavelord>& getGavelord() const { return gavelord; }
    const QString& getDbFilePath() const { return dbFilePath; }
    bool isFetchMode() const;
    // Edit and copy mode: the row was found and is shown.
    bool hasRecord() const { return hasRecord_; }
    // True while a fetch or a save (its downloads included) runs.
    bool isBusy() const { return busy_; }
    // The database the user works in: the save dialog of a new record proposes it until the
    // window has saved into a file, so a new record goes into the open register by default.
    void setOpenDatabase(const QString& path) { openDatabase_ = path; }
    const QString& openDatabase() const { return openDatabase_; }

    void done(int result) override;

    // The form holds something that no save has stored yet.
    bool hasUnsavedChanges() const;

signals:
    // A save has stored a row in that database file.
    void recordSaved(const QString& dbFilePath);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    GV010000(std::unique_ptr<RecordMode> mode, QWidget* parent);

    void buildWindow();
    // Moves every control between the menu bar and the status bar into a scrolling page, and
    // bounds the window's first size by the screen, so that a small screen reaches every field.
    void scrollContent();
    void placeControls();
    // Shows the record that the command reads (its whole row in table order), if it is stored.
    void loadRecord(const Command& command);
    void setBusy(bool busy);

    // What the mode may ask of the window.
    QWidget* messageParent() override { return this; }
    RecordForm& form() override { return *form_; }
    const std::optional<Gavelord>& fetchedAuction() const override { return fetched_; }
    QString databaseFile() const override { return dbFilePath; }
    QString storedAuctionId() const override { return auctionID; }
    std::optional<std::int64_t> storedRowId() const override { return rowId_; }
    // The register open in the main window, without a word; with none open, the one the user
    // chooses in the save dialog.
    bool chooseDatabaseFile() override;
    std::array<std::optional<RecordSave::NewPicture>, 3> localPictures(ImageList& kept,
                                                                       QStringList& dropped) const override;
    void useDescriptionEdit() override;
    void sumTotal() override { calcuTotalPrice(); }

    // Handlers.
    void getAuction();
    struct FetchJob;
    void auctionFetched(const WorkResult& result, const FetchJob& job);
    void dbSave();
    void startSave(const RecordSave::Request& request);
    void openItemPage();
    void abortSave();
    // Asks whether to stop a save whose images are downloading; true: stop it.
    bool confirmStopSave();
    void saveFinished(const WorkResult& result);
    void showImages();
    void priceChanged(const QString& text);
    void calcuTotalPrice();

    const std::unique_ptr<RecordMode> mode_;
    bool busy_ = false;
    bool closed_ = false;

    // Closing waits for the save that its question started.
    bool closeAfterSave_ = false;
    bool hasRecord_ = false;
    // The record shown is the row this window saved last: a later save corrects that row, as
    // an edit does, until a new auction is fetched.
    bool savedHere_ = false;

    std::optional<Gavelord> gavelord;
    // The auction as the service gave it (fetch mode), what its saves store.
    std::optional<Gavelord> fetched_;
    QString dbFilePath;
    QString auctionID;
    QString openDatabase_;
    // The rowid of the row without an auction ID that an edit-mode save replaces; none once saved
    // (the row then has its auction ID) and for a row opened by its auction ID.
    std::optional<std::int64_t> rowId_;

    QPointer<BackgroundWorker> fetchWorker_;
    std::unique_ptr<RecordForm> form_;
    RecordSave* save_ = nullptr;
    // The pictures the user gave, in the modes that take them; otherwise nullptr.
    LocalImages* localImages_ = nullptr;

    QMenuBar* menuBar_ = nullptr;
    QAction* saveAction_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* imagesAction_ = nullptr;
    QLabel* auctionIdLabel_ = nullptr;
    QLineEdit* auctionIdEdit_ = nullptr;
    QPushButton* fetchButton_ = nullptr;
    QTabWidget* infoTabs_ = nullptr;
    QGroupBox* itemGroup_ = nullptr;
    QGroupBox* sellerGroup_ = nullptr;
    QGroupBox* accountGroup_ = nullptr;
    // The 進捗 tab: the purchase progress of the stored record, stored apart from its save.
    ProgressGroup* progressGroup_ = nullptr;
    QLineEdit* titleEdit_ = nullptr;
    QLineEdit* sellerIdEdit_ = nullptr;
    QLineEdit* locationEdit_ = nullptr;
    AmountEdit* priceEdit_ = nullptr;
    QLineEdit* bidsEdit_ = nullptr;
    QLineEdit* initPriceEdit_ = nullptr;
    QLineEdit* startTimeEdit_ = nullptr;
    QLineEdit* endTimeEdit_ = nullptr;
    QLineEdit* bidOrBuyEdit_ = nullptr;
    QLineEdit* postNumEdit_ = nullptr;
    QLineEdit* addressEdit_ = nullptr;
    QLineEdit* nameEdit_ = nullptr;
    QLineEdit* telEdit_ = nullptr;
    QPlainTextEdit* otherEdit_ = nullptr;
    QLineEdit* settlementPriceEdit_ = nullptr;
    AmountEdit* feeEdit_ = nullptr;
    AmountEdit* shippingEdit_ = nullptr;
    QLabel* totalLabel_ = nullptr;
    QTabWidget* imageTabs_ = nullptr;
    std::array<PictureBox*, 3> pictureBoxes_{};
    QLabel* descriptionLabel_ = nullptr;
    DescriptionView* descriptionView_ = nullptr;
    // Manual mode types the description here, in place of the view.
    QPlainTextEdit* descriptionEdit_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    // The controls' page and its scroll area; the page's coordinates are the window's less
    // pageTop_, the menu bar's height when the page was made.
    class QScrollArea* scrollArea_ = nullptr;
    QWidget* page_ = nullptr;
    int pageTop_ = 0;
    bool sized_ = false;  // given its first size on its first showing
    bool placed_ = false; // given the size and place it had last time instead
    QProgressBar* progressBar_ = nullptr;
    QLabel* fetchingLabel_ = nullptr;
    QLabel* savingLabel_ = nullptr;
};
