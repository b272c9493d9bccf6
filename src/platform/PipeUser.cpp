#include "platform/PipeUser.h"

#ifndef _WIN32_WINNT
#define _WIN32_WINNT 0x0601 // GetNamedPipeServerProcessId, GetNamedPipeClientProcessId
#endif
#include <windows.h>

#include <vector>

namespace PipeUser {

namespace {

// The TOKEN_USER of a process's token, in a buffer of its own; empty on failure.
std::vector<unsigned char> tokenUser(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size >= sizeof(TOKEN_USER)) {
        buffer.resize(size);
        if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            buffer.clear();
    }
    CloseHandle(token);
    return buffer;
}

PSID sidOf(std::vector<unsigned char>& user) {
    return reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid;
}

bool sidIs(std::vector<unsigned char>& user, PSID sid) {
    if (user.empty() || !sid || !IsValidSid(sid))
        return false;
    return EqualSid(sidOf(user), sid) != FALSE;
}

} // namespace

bool sidIsThisUser(void* sid) {
    std::vector<unsigned char> own = tokenUser(GetCurrentProcess());
    return sidIs(own, sid);
}

bool processRunsAsThisUser(unsigned long processId) {
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process)
        return false;
    std::vector<unsigned char> user = tokenUser(process);
    CloseHandle(process);
    return !user.empty() && sidIsThisUser(sidOf(user));
}

bool peerIsThisUser(void* pipe) {
    if (!pipe || pipe == INVALID_HANDLE_VALUE)
        return false;
    // Which end this handle is tells which process to ask about; a handle that is no pipe
    // fails here.
    DWORD flags = 0;
    if (!GetNamedPipeInfo(pipe, &flags, nullptr, nullptr, nullptr))
        return false;
    ULONG peer = 0;
    const BOOL known = (flags & PIPE_SERVER_END) ? GetNamedPipeClientProcessId(pipe, &peer)
                                                 : GetNamedPipeServerProcessId(pipe, &peer);
    return known && processRunsAsThisUser(peer);
}

Claim claimPipeName(const wchar_t* fullName) {
    std::vector<unsigned char> user = tokenUser(GetCurrentProcess());
    if (user.empty())
        return {};
    // Only the user may use the pipe or add instances to it: the same access list the
    // listening instances are made with.
    const PSID sid = sidOf(user);
    const DWORD aclSize = sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + GetLengthSid(sid);
    std::vector<unsigned char> aclBuffer(aclSize);
    auto* acl = reinterpret_cast<PACL>(aclBuffer.data());
    SECURITY_DESCRIPTOR descriptor;
    if (!InitializeAcl(acl, aclSize, ACL_REVISION) ||
        !AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, sid) ||
        !InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION) ||
        !SetSecurityDescriptorOwner(&descriptor, sid, FALSE) ||
        !SetSecurityDescriptorDacl(&descriptor, TRUE, acl, FALSE))
        return {};
    SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
    // Only a name that no pipe has is free: one that exists answers the wait or is busy. The
    // first-instance flag below makes the same check as the pipe is made, so that nobody makes
    // one in between (some systems that run Windows programs ignore that flag, hence both).
    if (WaitNamedPipeW(fullName, 1) || GetLastError() != ERROR_FILE_NOT_FOUND)
        return {};
    // The mode and the unlimited instances match those of the listening instances, which
    // join this pipe afterwards.
    const HANDLE server = CreateNamedPipeW(fullName, PIPE_ACCESS_DUPLEX | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                           PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT,
                                           PIPE_UNLIMITED_INSTANCES, 0, 0, 0, &attributes);
    if (server == INVALID_HANDLE_VALUE)
        return {};
    const HANDLE client =
        CreateFileW(fullName, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // Another process that connected in the moment between the two calls would hold the
    // instance in place of this one's connection.
    ULONG serverId = 0;
    if (client == INVALID_HANDLE_VALUE || !GetNamedPipeServerProcessId(client, &serverId) ||
        serverId != GetCurrentProcessId()) {
        if (client != INVALID_HANDLE_VALUE)
            CloseHandle(client);
        CloseHandle(server);
        return {};
    }
    return {server, client};
}

void closePipeName(Claim& claim) {
    if (claim.client)
        CloseHandle(claim.client);
    if (claim.server)
        CloseHandle(claim.server);
    claim = {};
}

} // namespace PipeUser
