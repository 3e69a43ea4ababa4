/*
 * Decides whether the process at the far end of a local connection runs under this process's user,
 * with one implementation per platform picked at compile time. Windows goes from the pipe to its
 * server's process id, then to that process's token and user SID; the others ask the socket for
 * the peer's user id. A failed lookup gives false, just as a different user does.
 */
#include "main/peer_identity.h"

#ifdef _WIN32
#include <windows.h>

#include <memory>
#include <vector>

namespace {

struct HandleCloser {
    void operator()(HANDLE h) const
    {
        if (h && h != INVALID_HANDLE_VALUE)
            CloseHandle(h);
    }
};
using UniqueHandle = std::unique_ptr<void, HandleCloser>;

// The user SID of a process's token, as bytes; empty when it cannot be read.
std::vector<unsigned char> processUserSid(HANDLE process)
{
    HANDLE rawToken = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &rawToken))
        return {};
    const UniqueHandle token(rawToken);
    DWORD size = 0;
    // This call is expected to fail: it only reports the buffer size needed.
    GetTokenInformation(rawToken, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<unsigned char> buffer(size);
    if (!GetTokenInformation(rawToken, TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    const DWORD length = GetLengthSid(sid);
    const auto* bytes = static_cast<const unsigned char*>(sid);
    // The SID lies inside buffer, which ends with this function, so its bytes are copied out.
    return std::vector<unsigned char>(bytes, bytes + length);
}

} // namespace

bool localPeerIsCurrentUser(std::intptr_t descriptor)
{
    const HANDLE pipe = reinterpret_cast<HANDLE>(descriptor);
    if (!pipe || pipe == INVALID_HANDLE_VALUE)
        return false;
    ULONG serverPid = 0;
    // This names the pipe's server end, so the check suits the side that connected.
    if (!GetNamedPipeServerProcessId(pipe, &serverPid) || serverPid == 0)
        return false;
    const UniqueHandle server(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, serverPid));
    if (!server)
        return false;
    const std::vector<unsigned char> theirs = processUserSid(server.get());
    const std::vector<unsigned char> ours = processUserSid(GetCurrentProcess());
    // Two failed lookups would both be empty and compare equal, so an empty result never counts as
    // a match.
    return !ours.empty() && theirs == ours;
}

#elif defined(__linux__)
#include <sys/socket.h>
#include <unistd.h>

bool localPeerIsCurrentUser(std::intptr_t descriptor)
{
    if (descriptor < 0)
        return false;
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == getuid();
}

#else
#include <sys/types.h>
#include <unistd.h>

bool localPeerIsCurrentUser(std::intptr_t descriptor)
{
    uid_t uid = 0;
    gid_t gid = 0;
    if (descriptor < 0 || getpeereid(static_cast<int>(descriptor), &uid, &gid) != 0)
        return false;
    return uid == getuid();
}
#endif
