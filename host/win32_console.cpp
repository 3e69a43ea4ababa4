#include "win32_console.h"

#include <windows.h>

#include <cstdio>
#include <io.h>
#include <iostream>

void attachConsoleUnderDebugger()
{
    if (::AttachConsole(ATTACH_PARENT_PROCESS) || !::IsDebuggerPresent())
        return;
    if (!::AllocConsole())
        return;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) == 0)
        _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) == 0)
        _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    // Qt writes its messages to stderr when a console is attached, so its
    // output follows the reopened streams without further steps.
}
