#pragma once

// The bridge between the Windows entry point and the application library,
// declared without Qt or Windows headers.

#include <string>
#include <vector>

struct HostWindowHooks {
    // Called with the main window's HWND before it is first shown.
    void (*windowCreated)(void* nativeWindow) = nullptr;
};

// Starts the application with `args` (UTF-8, program name not included) and
// returns the process exit code.
int runHost(const std::vector<std::string>& args, const HostWindowHooks& hooks);
