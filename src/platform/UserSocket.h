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
// user (its credentials as the system gives them, on Linux SO_PEERCRED). Where a socket's
// peer cannot be told (Windows, whose pipe admits the user's account alone), true.
bool peerIsThisUser(qintptr socketDescriptor);

} // namespace UserSocket
