// Stands in for the Qt bridge (host_entry.cpp) when the Win32 sources are
// linked with mingw-w64 on a machine without Qt for Windows.
#include "host_entry.h"

int runHost(const std::vector<std::string>& args, const HostWindowHooks& hooks)
{
    return hooks.windowCreated && args.size() < 1000 ? 0 : 1;
}
