#pragma once

#include "windows/common/UserDialogs.h"

#include <QList>

#include <functional>

// A UserDialogs that records every message box and file dialog and answers from a script.
// Installed for its lifetime; unanswered messages get their default button
// (the first unless the request names one), unanswered file
// dialogs get "not confirmed".
class RecordingDialogs : public UserDialogs {
public:
    RecordingDialogs();
    ~RecordingDialogs() override;

    Msg::Answer message(QWidget* parent, const MessageRequest& request) override;
    std::optional<QString> fileDialog(QWidget* parent, const FileDialogRequest& request) override;
    // Unanswered, the report's options window is confirmed as it opens.
    std::optional<ReportOptions> reportOptions(QWidget* parent, const ReportOptionsRequest& request) override;

    // Answers for the next messages / file dialogs, in order.
    void answerMessages(std::initializer_list<Msg::Answer> answers);
    void answerFileDialogs(std::initializer_list<std::optional<QString>> paths);
    void answerReportOptions(std::initializer_list<std::optional<ReportOptions>> options);
    // Called while a message is "shown" (after it was recorded), e.g. to check widget state.
    std::function<void(const MessageRequest&)> onMessage;

    QList<MessageRequest> messages;
    QList<FileDialogRequest> fileDialogs;
    QList<ReportOptionsRequest> reportOptionsRequests;

    const MessageRequest& lastMessage() const { return messages.last(); }
    void clear();

private:
    QList<Msg::Answer> messageAnswers_;
    QList<std::optional<QString>> fileAnswers_;
    QList<std::optional<ReportOptions>> reportOptionsAnswers_;
};

// For QCOMPARE output.
char* toString(const Msg::Icon& icon);
char* toString(const Msg::Buttons& buttons);
char* toString(const MessageRequest& message);
