#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What keeps a local socket between two starts of the program the user's own: a folder no
// other user can reach, and the user of the process at the other end.
namespace UserSocket {

// A folder for the user's sockets that only the user can enter: the session's runtime folder
// (XDG_RUNTIME_DIR) when it is the user's own and closed to others, else "gavelo-<uid>" in the
// temporary folder, made or found with the same checks. None when neither passes (another
// user made that folder first, say). On Windows none is needed (a named pipe lives in no
// folder and is restricted to the user by its access list): the empty path.
std::optional<QString> privateFolder();

// Whether the process at the other end of a connected local socket runs as this process's
// user (its credentials as the system gives them: on Linux SO_PEERCRED; on Windows, where the
// descriptor is the pipe's handle, the user of the process that made the other end). False when
// that cannot be told.
bool peerIsThisUser(qintptr socketDescriptor);

// Holds a local server's name for this process from before the server listens until the claim
// goes. On Windows a server that makes an instance of a pipe that exists adds to that pipe, so
// listening alone does not tell whether someone else had the name first: the claim makes the
// pipe's first instance itself, open to the user alone and kept busy by a connection of its own,
// and is not held when a pipe of the name exists already, whoever made it. Elsewhere the name is
// a socket in the user's private folder, which the listening server holds: the claim always is.
class NameClaim {
public:
    explicit NameClaim(const QString& name);
    ~NameClaim();
    NameClaim(const NameClaim&) = delete;
    NameClaim& operator=(const NameClaim&) = delete;

    bool held() const { return held_; }

private:
    bool held_ = false;
    void* server_ = nullptr;
    void* client_ = nullptr;
};

} // namespace UserSocket
