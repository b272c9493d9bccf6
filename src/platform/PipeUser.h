#pragma once

// Who is at the other end of a Windows named pipe, and a pipe's name held by this process alone.
// Windows only; the types are those of <windows.h> (PSID, DWORD, HANDLE) spelled without it.
namespace PipeUser {

// Whether a security identifier is the one of the user this process runs as. False when the
// process's own cannot be read.
bool sidIsThisUser(void* sid);

// Whether the process with this id runs as this process's user. False when the process cannot
// be opened or its user cannot be read, as for another user's process.
bool processRunsAsThisUser(unsigned long processId);

// Whether the process at the other end of a connected pipe (the server for a client's handle,
// the client for a server's) runs as this process's user. False on any failure.
bool peerIsThisUser(void* pipe);

// The first instance of the pipe "\\.\pipe\<name>", open to the user alone and kept busy by a
// connection of this process, so that no client reaches it and every later instance of the name
// is this user's. Both ends null when a pipe of that name already exists (whoever made it) or
// either end cannot be made; closePipeName gives both ends back.
struct Claim {
    void* server = nullptr;
    void* client = nullptr;
};
Claim claimPipeName(const wchar_t* fullName);
void closePipeName(Claim& claim);

} // namespace PipeUser
