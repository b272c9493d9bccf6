#pragma once

#include "BackgroundWorker.h"
#include "Gavelord.h"
#include "LocalImages.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class AmountEdit;
class BackgroundWorker;
class DbMNG;
class DescriptionView;
class ImageDownload;
class RecordMode;
class PictureBox;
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
// between the modes is the mode object's (RecordMode).
//
// Fetch mode gets one auction from the web service on the window's own worker, the user adds
// the seller and settlement data, and the save downloads the images beside a database file of
// the user's choice and inserts the row. Manual mode takes the whole record from the user, its
// pictures from local files, and saves like fetch mode. Edit mode shows a stored row and its
// images, takes new pictures too, and saves by replacing the row. Closing the window cancels a
// running fetch and the downloads of a save; work still running then ends without touching the
// window.
class GV010000 : public QDialog {
    Q_OBJECT
public:
    enum class NewRecord { Fetch, Manual };

    explicit GV010000(QWidget* parent = nullptr);
    explicit GV010000(NewRecord how, QWidget* parent = nullptr);
    GV010000(const QString& dbFilePath, const QString& auctionID, QWidget* parent = nullptr);
    // Edit mode for a row stored without an auction ID, found by its rowid. Its save needs an
    // auction ID and replaces exactly that row.
    GV010000(const QString& dbFilePath, std::int64_t rowId, QWidget* parent = nullptr);
    ~GV010000() override;

    // What the window holds: the fetched or last saved record, and the database file.
    const std::optional<Gavelord>& getGavelord() const { return gavelord; }
    const QString& getDbFilePath() const { return dbFilePath; }
    bool isFetchMode() const;
    // True while a fetch or a save (its downloads included) runs.
    bool isBusy() const { return busy_; }
    // The database the user works in: the save dialog of a new record proposes it until the
    // window has saved into a file, so a new record goes into the open register by default.
    void setOpenDatabase(const QString& path) { openDatabase_ = path; }
    const QString& openDatabase() const { return openDatabase_; }

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class FetchMode;
    friend class EditMode;
    friend class ManualMode;

    // The seller and settlement data the user typed, into the record to save.
    void copyUserData(Gavelord& record) const;
    GV010000(std::unique_ptr<RecordMode> mode, QWidget* parent);

    void buildWindow();
    // Moves every control between the menu bar and the status bar into a scrolling page, and
    // bounds the window's first size by the screen, so that a small screen reaches every field.
    void scrollContent();
    void placeControls();
    // Shows the first row that the condition on the record table (one bound value) finds.
    void loadRecord(const QString& condition, const QString& value);
    void setBusy(bool busy);

    // Handlers.
    void getAuction();
    struct FetchJob;
    void auctionFetched(const WorkResult& result, const FetchJob& job);
    void dbSave();
    void saveFetched();
    void saveEdited();
    // Image files a save wrote (full paths) and the names its row no longer holds; adoptNames:
    // the saved names become the window's stored ones once the row is committed. Set before
    // the store's save starts.
    struct SaveFiles {
        QStringList newFiles;
        QStringList dropped;
        bool adoptNames = false;
    };
    // The pictures the user gave, written beside dbFilePath for the record of that auction ID;
    // none after the save's error message.
    std::optional<LocalImages::Written> writeLocalImages(const QString& id,
                                                         const std::array<OptText, 3>& current);
    // The save file dialog, the empty-path warning and the question; false: give the save up.
    bool chooseDatabaseFile();
    void startStoreSave(const Gavelord& record, int insertFlag,
                        std::optional<std::int64_t> replacedRowId = std::nullopt);
    // After the store's answer: the files of a refused row go, those of a committed one that no
    // row names any more go.
    void settleSaveFiles(bool committed);
    void openItemPage();
    void abortSave();
    // Asks whether to stop a save whose images are downloading; true: stop it.
    bool confirmStopSave();
    void failSave(const QString& error);
    void imagesDownloaded(const QString& error);
    // The fetched record with its downloaded image names to the store; createdFiles: the image
    // files this save created.
    void storeFetched(const QStringList& createdFiles);
    void saveFinished(const WorkResult& result);
    void showImages();
    void priceChanged(const QString& text);
    void calcuTotalPrice();

    const std::unique_ptr<RecordMode> mode_;
    bool busy_ = false;
    bool closed_ = false;
    // While the stop question is open, the end of the downloads waits here for the answer.
    bool stopQuestionOpen_ = false;
    std::optional<QString> downloadsEndedMeanwhile_;

    std::optional<Gavelord> gavelord;
    // gavelord as it was when the running save began, for a save the store refuses.
    std::optional<Gavelord> recordBeforeSave_;
    QString dbFilePath;
    QString auctionID;
    QString openDatabase_;
    // The rowid of the row without an auction ID that an edit-mode save replaces; none once saved
    // (the row then has its auction ID) and for a row opened by its auction ID.
    std::optional<std::int64_t> rowId_;
    // Per picture box: the address it was given by a fetch, the file name found by the load.
    std::array<OptText, 3> imageAddresses_;
    std::array<OptText, 3> imageNames_;
    // The image list of a fetch-mode save while its images download.
    ImageList pendingImages_;

    QPointer<BackgroundWorker> fetchWorker_;
    std::unique_ptr<DbMNG> store_;
    ImageDownload* download_ = nullptr;
    // The pictures the user gave, in the modes that take them; otherwise nullptr.
    LocalImages* localImages_ = nullptr;
    SaveFiles saveFiles_;

    QMenuBar* menuBar_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* closeAction_ = nullptr;
    QAction* imagesAction_ = nullptr;
    QLabel* auctionIdLabel_ = nullptr;
    QLineEdit* auctionIdEdit_ = nullptr;
    QPushButton* fetchButton_ = nullptr;
    QTabWidget* infoTabs_ = nullptr;
    QGroupBox* itemGroup_ = nullptr;
    QGroupBox* sellerGroup_ = nullptr;
    QGroupBox* accountGroup_ = nullptr;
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
    bool sized_ = false; // given its first size on its first showing
    QProgressBar* progressBar_ = nullptr;
    QLabel* fetchingLabel_ = nullptr;
    QLabel* savingLabel_ = nullptr;
};
