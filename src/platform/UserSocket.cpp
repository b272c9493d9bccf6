#include "platform/UserSocket.h"

#include <QDir>
#include <QFile>

#if defined(Q_OS_WIN)
#include "platform/PipeUser.h"
#elif defined(Q_OS_UNIX)
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>
#endif

namespace UserSocket {

#if defined(Q_OS_UNIX)
namespace {
// A folder (not a link to one) of this user that no one else may enter or write.
bool isPrivateFolder(const QString& path) {
    struct stat st {};
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}
} // namespace

std::optional<QString> privateFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (isPrivateFolder(runtime))
        return QDir::cleanPath(runtime);
    const QString own = QDir::tempPath() + QStringLiteral("/gavelo-") + QString::number(::geteuid());
    // Made with its mode at once, so it is never open to others; one found there must pass the
    // same checks, since anyone may make a folder of that name first.
    ::mkdir(QFile::encodeName(own).constData(), 0700);
    if (isPrivateFolder(own))
        return own;
    return std::nullopt;
}

bool peerIsThisUser(qintptr socketDescriptor) {
#if defined(Q_OS_LINUX)
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(int(socketDescriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials)
        return false;
    return credentials.uid == ::geteuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid(int(socketDescriptor), &uid, &gid) == 0 && uid == ::geteuid();
#endif
}

NameClaim::NameClaim(const QString&) : held_(true) {}

NameClaim::~NameClaim() = default;
#elif defined(Q_OS_WIN)
std::optional<QString> privateFolder() {
    return QString();
}

bool peerIsThisUser(qintptr socketDescriptor) {
    return PipeUser::peerIsThisUser(reinterpret_cast<void*>(socketDescriptor));
}

NameClaim::NameClaim(const QString& name) {
    // The name as the local server makes it a pipe's.
    const QString prefix = QStringLiteral("\\\\.\\pipe\\");
    const QString full = name.startsWith(prefix) ? name : prefix + name;
    const PipeUser::Claim claim = PipeUser::claimPipeName(reinterpret_cast<const wchar_t*>(full.utf16()));
    server_ = claim.server;
    client_ = claim.client;
    held_ = server_ != nullptr;
}

NameClaim::~NameClaim() {
    PipeUser::Claim claim{server_, client_};
    PipeUser::closePipeName(claim);
}
#endif

} // namespace UserSocket
