// The Windows entry point: console under a debugger, COM as a single-threaded
// apartment, arguments from UTF-16, then the application.

#include "host_entry.h"
#include "host_text.h"
#include "win32_console.h"
#include "win32_theme.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

namespace {

std::vector<std::string> commandLineArguments()
{
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!argv)
        return {};
    std::vector<std::u16string> wide;
    for (int i = 0; i < count; ++i) {
        const wchar_t* arg = argv[i];
        // wchar_t is UTF-16 on Windows.
        wide.emplace_back(reinterpret_cast<const char16_t*>(arg));
    }
    ::LocalFree(argv);
    return hosttext::argumentsToUtf8(wide);
}

} // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    attachConsoleUnderDebugger();
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    HostWindowHooks hooks;
    hooks.windowCreated = &followTitleBarTheme;
    const int exitCode = runHost(commandLineArguments(), hooks);

    if (SUCCEEDED(com))
        ::CoUninitialize();
    return exitCode;
}
