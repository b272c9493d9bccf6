/*
 * Fills the settings window from the stored settings, checks the fields as they change, writes the
 * changed ones on OK and can try the service connection in the background. Changes in the fields
 * lead to validate(), which sets the notes and decides whether OK and the test buttons can be
 * pressed. A connection test also calls it when it starts and ends, since the buttons depend on
 * checkWorker_. The test uses the typed values, saved or not, and done() gives up a running test
 * when the window closes.
 */
#include "windows/settings/GV000400.h"

#include "windows/settings/TrackingLinksBox.h"

#include "platform/BackgroundWorker.h"
#include "service/ConnectionCheck.h"
#include "settings/Settings.h"
#include "windows/common/ScreenFit.h"
#include "windows/common/UserDialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>

namespace {

QLineEdit* edit(QWidget* parent, const char* name, const QString& text) {
    auto* e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    return e;
}

QLabel* note(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

// A short explanation under a field, or what is wrong with it (in red).
void setNote(QLabel* label, const QString& text, bool wrong) {
    label->setText(text);
    // An empty style sheet gives the label its normal colour back. The property holds the same
    // state where code can read it.
    label->setStyleSheet(wrong ? QStringLiteral("color: #c00000;") : QString());
    label->setProperty("wrong", wrong);
}

// Returns an empty text when there is nothing to complain about, which includes an empty ID, since
// the settings may be saved without one. Characters are checked before Settings::isValidAppId(),
// so the message about the length is given only for an ID made of allowed characters.
QString appIdProblem(const QString& id) {
    if (id.isEmpty())
        return {};
    for (const QChar c : id) {
        // Compared by code because QChar::isLetterOrNumber() would also let full-width digits and
        // Japanese letters through.
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
              u == '-'))
            return QStringLiteral(
                "使えない文字が含まれています。半角の英数字、「.」、「-」だけで入力してください。");
    }
    if (!Settings::isValidAppId(id))
        return QStringLiteral("%1文字です。64文字で入力してください。").arg(id.size());
    return {};
}

// A bare host name without a scheme parses as a valid relative URL, so isValid() alone is not
// enough; the host and the scheme are checked as well.
bool isWebAddress(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// One field of a form: its label (whose access key focuses the edit), the edit or the row that
// holds it, and under them the note that explains it or says what is wrong.
QLabel* addField(QFormLayout* form, const QString& label, QLineEdit* edit, QLayout* row,
                 const char* noteName) {
    // The form has to be set on a widget before this call, because the new labels take that widget
    // as their parent.
    QWidget* parent = form->parentWidget();
    auto* caption = new QLabel(label, parent);
    // QFormLayout sets a buddy only on labels it makes itself from a string, so this one needs it
    // set by hand.
    caption->setBuddy(edit);
    // A given row must already contain the edit, which is not added separately then.
    if (row)
        form->addRow(caption, row);
    else
        form->addRow(caption, edit);
    QLabel* explanation = note(parent, noteName);
    // The empty label puts the note in the field column, right under its input.
    form->addRow(QString(), explanation);
    return explanation;
}

// The values of one run of the connection test, owned by the work and read back after it.
struct CheckJob {
    QString baseUrl;
    QString appId;
    QString auctionID;
    ConnectionCheck::Result result;
};

} // namespace

GV000400::GV000400(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("GV000400"));
    setWindowTitle(QStringLiteral("設定"));

    auto* service = new QGroupBox(QStringLiteral("オークション情報のWebサービス"), this);
    auto* serviceForm = new QFormLayout(service);

    // The fields are created as children of the window; adding them to a form's layout moves them
    // into its group box.
    appIdEdit_ = edit(this, "appIdEdit", Settings::appId());
    // The ID is the user's secret: hidden unless asked for.
    appIdEdit_->setEchoMode(QLineEdit::Password);
    // Leaves room beyond 64 characters, so that an ID pasted with 70 stays whole and
    // appIdProblem() sees its real length instead of a silently cut one.
    appIdEdit_->setMaxLength(128);
    showAppIdBox_ = new QCheckBox(QStringLiteral("表示する(&V)"), this);
    showAppIdBox_->setObjectName(QStringLiteral("showAppIdBox"));
    connect(showAppIdBox_, &QCheckBox::toggled, this,
            [this](bool on) { appIdEdit_->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
    auto* idRow = new QHBoxLayout;
    idRow->addWidget(appIdEdit_, 1);
    idRow->addWidget(showAppIdBox_);
    appIdNote_ =
        addField(serviceForm, QStringLiteral("アプリケーションID(&I):"), appIdEdit_, idRow, "appIdNote");

    baseUrlEdit_ = edit(this, "baseUrlEdit", Settings::serviceBaseUrl());
    baseUrlNote_ =
        addField(serviceForm, QStringLiteral("接続先アドレス(&A):"), baseUrlEdit_, nullptr, "baseUrlNote");

    testIdEdit_ = edit(this, "testIdEdit", QString());
    testIdEdit_->setPlaceholderText(QStringLiteral("試すオークションID"));
    testIdEdit_->setMaxLength(100);
    testButton_ = new QPushButton(QStringLiteral("接続テスト(&T)"), this);
    testButton_->setObjectName(QStringLiteral("testButton"));
    // Push buttons in a dialog are auto-default and would take Enter while focused. Turning that
    // off here and on the stop button keeps Enter for OK.
    testButton_->setAutoDefault(false);
    connect(testButton_, &QPushButton::clicked, this, &GV000400::checkConnection);
    testCancelButton_ = new QPushButton(QStringLiteral("中止(&A)"), this);
    testCancelButton_->setObjectName(QStringLiteral("testCancelButton"));
    testCancelButton_->setAutoDefault(false);
    testCancelButton_->setToolTip(QStringLiteral("応答を待っている接続テストを中止します"));
    connect(testCancelButton_, &QPushButton::clicked, this, [this] {
        // The transfer stops; the completion then says that the test was stopped.
        if (checkWorker_)
            checkWorker_->cancelAsync();
        // Takes effect at once, before the worker has reacted. validate() keeps the button off
        // while the cancellation is pending, so typing in a field meanwhile does not enable it
        // again.
        testCancelButton_->setEnabled(false);
    });
    auto* testRow = new QHBoxLayout;
    testRow->addWidget(testIdEdit_, 1);
    testRow->addWidget(testButton_);
    testRow->addWidget(testCancelButton_);
    testResult_ =
        addField(serviceForm, QStringLiteral("接続の確認(&C):"), testIdEdit_, testRow, "testResult");
    // Lets the user copy the result, for example to pass on an error text.
    testResult_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* pages = new QGroupBox(QStringLiteral("ブラウザで開くページ"), this);
    auto* pageForm = new QFormLayout(pages);
    itemPageEdit_ = edit(this, "itemPageEdit", Settings::itemPageUrl());
    itemPageNote_ =
        addField(pageForm, QStringLiteral("オークションページ(&P):"), itemPageEdit_, nullptr, "itemPageNote");
    developerPageEdit_ = edit(this, "developerPageEdit", Settings::developerPageUrl());
    developerPageNote_ = addField(pageForm, QStringLiteral("開発者向けページ(&D):"), developerPageEdit_,
                                  nullptr, "developerPageNote");

    trackingBox_ = new TrackingLinksBox(this);

    reopenBox_ = new QCheckBox(QStringLiteral("起動時に前回使ったDBファイルを開く(&R)"), this);
    reopenBox_->setObjectName(QStringLiteral("reopenBox"));
    reopenBox_->setChecked(Settings::reopenLastRegister());

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("buttons"));
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons_->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("キャンセル"));
    connect(buttons_, &QDialogButtonBox::accepted, this, [this] {
        // The window stays open with what was typed when the settings could not be written.
        if (save())
            accept();
    });
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The fields scroll where the screen cannot hold them (a laptop at a large text scale);
    // OK and キャンセル stay in view below them.
    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->addWidget(service);
    pageLayout->addWidget(pages);
    pageLayout->addWidget(trackingBox_);
    pageLayout->addWidget(reopenBox_);
    // Takes up spare height, so the groups stay together at the top when the window is taller than
    // they need.
    pageLayout->addStretch(1);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("settingsScrollArea"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The page follows the width of the scroll area, so the notes wrap to fit instead of being
    // scrolled sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons_);

    // Connected only now that every field exists and holds its first text, because validate()
    // reads them all.
    for (QLineEdit* e : {appIdEdit_, baseUrlEdit_, itemPageEdit_, developerPageEdit_, testIdEdit_})
        connect(e, &QLineEdit::textChanged, this, &GV000400::validate);
    connect(trackingBox_, &TrackingLinksBox::changed, this, &GV000400::validate);
    // Has to run before the sizes are taken below: it fills the notes, and their text counts
    // towards the height of the page.
    validate();
    // As large as the whole page (and room for a scroll bar beside it), as far as the screen
    // allows.
    scroll->setMinimumSize(page->sizeHint() + QSize(scroll->verticalScrollBar()->sizeHint().width(), 0));
    // A scroll area limits its own size hint, so the page's size is set as a minimum just long
    // enough to measure the window. Dropping it afterwards lets the window become smaller than the
    // page and scroll.
    const QSize whole = sizeHint();
    scroll->setMinimumSize(0, 0);
    // At least 90 digits wide: 630 pixels in a font whose zero is 7 wide.
    resize(whole.expandedTo(QSize(fontMetrics().horizontalAdvance(QLatin1Char('0')) * 90, 0)));
    boundToScreen(*this);
}

GV000400::~GV000400() = default;

// Works on trimmed texts, as save() and checkConnection() do, so what is checked here is what gets
// stored or tried. The three must keep trimming alike.
void GV000400::validate() {
    const QString id = appIdEdit_->text().trimmed();
    const QString idProblem = appIdProblem(id);
    // An empty ID gets a plain hint and not an error: it does not block OK, though it does block
    // the connection test further down.
    if (!idProblem.isEmpty())
        setNote(appIdNote_, idProblem, true);
    else if (id.isEmpty())
        setNote(appIdNote_,
                QStringLiteral("未設定です。オークション情報の取得には、Webサービスの提供元が発行する"
                               "64文字のIDが必要です。"),
                false);
    else
        setNote(appIdNote_, QStringLiteral("Webサービスの提供元が発行した64文字のIDです。"), false);

    const bool baseOk = Settings::isValidServiceBaseUrl(baseUrlEdit_->text().trimmed());
    setNote(baseUrlNote_,
            baseOk ? QStringLiteral("オークション情報を問い合わせるWebサービスのアドレスです。")
                   : QStringLiteral(
                         "http:// または https:// で始まるアドレスを、? や # を付けずに入力してください。"),
            !baseOk);

    const QString itemPage = itemPageEdit_->text().trimmed();
    // The address must contain {id} and must also yield a result when tried with the sample ID
    // "x". Either test failing turns the note red.
    const bool itemOk = itemPage.contains(QLatin1String("{id}")) &&
                        Settings::itemPageAddress(itemPage, QStringLiteral("x")).has_value();
    setNote(itemPageNote_,
            itemOk
                ? QStringLiteral(
                      "「オークションページを開く」で開くページです。{id} がオークションIDに置き換わります。")
                : QStringLiteral("{id} を含む http:// または https:// のアドレスを入力してください。"),
            !itemOk);

    const bool developerOk = isWebAddress(developerPageEdit_->text().trimmed());
    setNote(developerPageNote_,
            developerOk
                ? QStringLiteral(
                      "「Gaveloについて」の画面で、Webサービス提供元の表示をクリックすると開くページです。")
                : QStringLiteral("http:// または https:// で始まるアドレスを入力してください。"),
            !developerOk);

    const bool idOk = idProblem.isEmpty();
    // Neither the test ID nor a running test matters here; closing with OK during a test ends it
    // through done().
    buttons_->button(QDialogButtonBox::Ok)
        ->setEnabled(idOk && baseOk && itemOk && developerOk && trackingBox_->isValid());
    // Stricter than OK: a test needs an ID that is not empty and an auction to ask for, and only
    // one runs at a time.
    testButton_->setEnabled(!isTesting() && idOk && !id.isEmpty() && baseOk &&
                            !testIdEdit_->text().trimmed().isEmpty());
    // isTesting() is asked first, so checkWorker_ is used only while there is a test.
    testCancelButton_->setEnabled(isTesting() && !checkWorker_->cancellationPending());
}

bool GV000400::save() {
    // Only what changed is written: a value left at its default stays unwritten, so a later
    // default still reaches it.
    bool stored = true;
    // The first failure stops all later writes, but values written before it stay. If the service
    // address fails, the ID is already stored and the pages, the check box and the links are
    // skipped. The next OK compares with the settings afresh and goes on with what still differs.
    const auto keep = [&stored](const QString& now, const QString& typed, bool (*set)(const QString&)) {
        if (stored && typed != now)
            stored = set(typed);
    };
    keep(Settings::appId(), appIdEdit_->text().trimmed(), &Settings::setAppId);
    keep(Settings::serviceBaseUrl(), baseUrlEdit_->text().trimmed(), &Settings::setServiceBaseUrl);
    keep(Settings::itemPageUrl(), itemPageEdit_->text().trimmed(), &Settings::setItemPageUrl);
    keep(Settings::developerPageUrl(), developerPageEdit_->text().trimmed(), &Settings::setDeveloperPageUrl);
    if (stored && reopenBox_->isChecked() != Settings::reopenLastRegister())
        stored = Settings::setReopenLastRegister(reopenBox_->isChecked());
    // The links box writes its own part, and only if everything before it went well.
    if (stored)
        stored = trackingBox_->save();
    if (!stored)
        showMessage(this,
                    QStringLiteral("設定を保存できませんでした。設定ファイルに書き込めるか確かめてから、"
                                   "もう一度OKを押してください。\n設定ファイル: %1")
                        .arg(QDir::toNativeSeparators(Settings::filePath())),
                    QStringLiteral("設定"), Msg::Buttons::Ok, Msg::Icon::Error);
    // True also when nothing had changed, so OK then simply closes the window.
    return stored;
}

void GV000400::checkConnection() {
    if (isTesting())
        return;
    // Both functions below share the job, so it lives as long as either of them does. The fields
    // are read here, on the window's thread, and the work sees only these copies, since widgets
    // must not be touched from another thread.
    auto job = std::make_shared<CheckJob>();
    job->baseUrl = baseUrlEdit_->text().trimmed();
    job->appId = appIdEdit_->text().trimmed();
    job->auctionID = testIdEdit_->text().trimmed();
    setNote(testResult_, QStringLiteral("問い合わせ中です…"), false);
    // The client is made and used on the worker's thread, where its network objects live.
    checkWorker_ = BackgroundWorker::start(
        this,
        [job](WorkerContext& context) {
            // The cancel question refers to context, which is valid only during this call, so
            // ConnectionCheck::run() must not keep it after returning.
            job->result = ConnectionCheck::run(job->baseUrl, job->appId, job->auctionID,
                                               [&context] { return context.cancellationPending(); });
            // The outcome travels in the job, which is why the completion ignores the WorkResult
            // it is handed.
            return WorkResult::done();
        },
        [this, job](const WorkResult&) {
            // Cleared before validate() is called, so that the buttons are set for a window with
            // no test running.
            checkWorker_ = nullptr;
            const bool good = job->result.kind == ConnectionCheck::Kind::Answer;
            setNote(testResult_, job->result.text, !good);
            // Keeps the kind of outcome as a number beside the text, so it can be told without
            // reading the message.
            testResult_->setProperty("kind", int(job->result.kind));
            validate();
            // Sent last, when the note and the buttons already show the finished state to anyone
            // listening.
            emit connectionChecked();
        });
    // Called once the worker is stored: it turns the test button off and the stop button on.
    validate();
}

// Accepting and rejecting a dialog both end in done(), so handling the running test here covers
// OK, キャンセル, Esc and the window's close button alike.
void GV000400::done(int result) {
    // A test still running is stopped; its transfer ends with it.
    if (checkWorker_) {
        checkWorker_->abandon();
        checkWorker_ = nullptr;
    }
    QDialog::done(result);
}
