/*
 * Stands in for the program's dialogs during a test: each request is stored in a public list and
 * answered at once from a queue the test filled beforehand. Each kind of dialog has its own queue,
 * taken from the front, and its own fallback once that queue is empty. The toString overloads at
 * the end turn requests into text for failed comparisons.
 */
#include "support/RecordingDialogs.h"

#include <QtTest>

RecordingDialogs::RecordingDialogs() {
    UserDialogs::setInstance(this);
}
RecordingDialogs::~RecordingDialogs() {
    // No earlier instance is put back, so the lifetimes of two of these should not overlap.
    UserDialogs::setInstance(nullptr);
}

Msg::Answer RecordingDialogs::message(QWidget*, const MessageRequest& request) {
    messages.append(request);
    // Runs after the recording and before the queue is looked at, so the callback can read
    // lastMessage() and can still queue the answer to this very message.
    if (onMessage)
        onMessage(request);
    if (!messageAnswers_.isEmpty())
        return messageAnswers_.takeFirst();
    if (request.defaultAnswer)
        return *request.defaultAnswer; // as Enter would answer
    switch (request.buttons) {
    case Msg::Buttons::Ok:
    case Msg::Buttons::OkCancel:
        return Msg::Answer::Ok;
    case Msg::Buttons::YesNo:
    case Msg::Buttons::YesNoCancel:
        return Msg::Answer::Yes;
    }
    return Msg::Answer::Ok;
}

std::optional<QString> RecordingDialogs::fileDialog(QWidget*, const FileDialogRequest& request) {
    fileDialogs.append(request);
    if (!fileAnswers_.isEmpty())
        return fileAnswers_.takeFirst();
    return std::nullopt;
}

std::optional<ReportOptions> RecordingDialogs::reportOptions(QWidget*, const ReportOptionsRequest& request) {
    reportOptionsRequests.append(request);
    // A queued nullopt cancels the window; an empty queue confirms it with the request's initial
    // options.
    if (!reportOptionsAnswers_.isEmpty())
        return reportOptionsAnswers_.takeFirst();
    return request.initial;
}

void RecordingDialogs::answerReportOptions(std::initializer_list<std::optional<ReportOptions>> options) {
    for (const auto& o : options)
        reportOptionsAnswers_.append(o);
}

void RecordingDialogs::answerMessages(std::initializer_list<Msg::Answer> answers) {
    for (Msg::Answer a : answers)
        messageAnswers_.append(a);
}

void RecordingDialogs::answerFileDialogs(std::initializer_list<std::optional<QString>> paths) {
    for (const auto& p : paths)
        fileAnswers_.append(p);
}

// Drops unused answers as well as records, but leaves onMessage set.
void RecordingDialogs::clear() {
    messages.clear();
    fileDialogs.clear();
    reportOptionsRequests.clear();
    messageAnswers_.clear();
    fileAnswers_.clear();
    reportOptionsAnswers_.clear();
}

char* toString(const Msg::Icon& icon) {
    // Indexed by the enum's numeric value, so the names must keep the enumerators' order and cover
    // each one.
    static const char* names[] = {"None", "Information", "Warning", "Error", "Question"};
    return qstrdup(names[int(icon)]);
}

char* toString(const Msg::Buttons& buttons) {
    static const char* names[] = {"Ok", "OkCancel", "YesNo", "YesNoCancel"};
    return qstrdup(names[int(buttons)]);
}

char* toString(const MessageRequest& message) {
    char* icon = toString(message.icon);
    char* buttons = toString(message.buttons);
    const QByteArray text =
        "\"" + message.text.toUtf8() + "\" caption \"" + message.caption.toUtf8() + "\" " + buttons + " " +
        icon +
        (message.buttonTexts.isEmpty() ? QByteArray()
                                       : " [" + message.buttonTexts.join(QLatin1Char('/')).toUtf8() + "]") +
        (message.defaultAnswer ? " default " + QByteArray::number(int(*message.defaultAnswer))
                               : QByteArray());
    // Both names were allocated by qstrdup and are already copied into text.
    delete[] icon;
    delete[] buttons;
    return qstrdup(text.constData());
}
