#pragma once

#include <cstdint>

// True when the process at the other end of a connected local socket (a Unix
// domain socket descriptor, or a named-pipe handle on Windows) runs as the
// same user as this process. False when it does not or when it cannot be
// told. Free of Qt so the Windows part is compiled on every platform's CI.
bool localPeerIsCurrentUser(std::intptr_t descriptor);
