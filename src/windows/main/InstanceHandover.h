#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
namespace UserSocket {
class NameClaim;
}

// One running program per user. The first start listens on a local socket named for the user;
// a later start hands its file (or nothing) to it and ends, and the running one opens the file
// and comes to the front. The socket is open to the user alone: on Windows a pipe whose access
// list admits the user's account only, made first by this program (a pipe of the name that
// someone else made is never joined); elsewhere a socket in a folder of the user's that nobody
// else may enter. On both ends a peer of another user is neither told nor heard.
class InstanceHandover : public QObject {
    Q_OBJECT
public:
    // The socket's name: the program's and the user's configuration folder's, so that other
    // users each run their own; outside Windows a path in UserSocket::privateFolder(). Empty
    // when there is no such folder: the program then runs on alone.
    static QString userChannelName();

    explicit InstanceHandover(QString name = userChannelName(), QObject* parent = nullptr);
    ~InstanceHandover() override;

    // Hands the path (absolute; empty: none) to a program already listening. False when none
    // answers, and then this start is the first.
    bool handToRunning(const QString& path);
    // Starts listening for later starts; false when the socket cannot be made or its name is
    // another program's (the program then runs on alone).
    bool listen();

signals:
    // A later start asked to be shown, with its file (empty when it named none).
    void handedOver(const QString& path);

private:
    void readFrom(class QLocalSocket* socket);

    QString name_;
    // Held while the server listens; it goes after the server.
    std::unique_ptr<UserSocket::NameClaim> claim_;
    QLocalServer* server_ = nullptr;
};
