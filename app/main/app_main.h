#pragma once

#include <QStringList>
#include <functional>

class QbrPathChannel;
class SingleInstanceServer;
class WindowManager;

// What the host program may add to the start-up.
struct HostHooks {
    // Called with the main window's native handle (an HWND on Windows) once it
    // exists and before it is first shown.
    std::function<void(quintptr nativeWindow)> windowCreated;
};

// The editor library's entry point, once the host has run the headless
// options (runCommandLine) and none applied. `args` are the command-line
// arguments without the program name. Hands the project path to a running
// instance (exit code 0) or becomes the running instance and shows the
// application. Returns the process exit code: 1 when the main window cannot
// be created.
int runApp(int& argc, char** argv, const QStringList& args, const HostHooks& hooks = {});

// runApp without hooks under a plain name, for a host that loads this
// library at run time (host/main.cpp).
extern "C" int quellbrixRunApp(int* argc, char** argv, const QStringList* args);

// Routes the listener's requests: a focus request brings the window to the
// front; an open request brings it to the front, then publishes the path.
void connectSingleInstance(SingleInstanceServer& server, WindowManager& window, QbrPathChannel& channel);
