/*
 * Converts the UTF-8 arguments to a QStringList and offers them to the command line first; the
 * application starts only when that returns no exit code.
 */
#include "host_entry.h"

#include "main/app_main.h"
#include "main/command_line.h"

#include <QString>
#include <QStringList>

int runHost(const std::vector<std::string>& args, const HostWindowHooks& hooks)
{
    QStringList list;
    for (const std::string& arg : args)
        list << QString::fromUtf8(arg.data(), qsizetype(arg.size()));
    if (std::optional<int> handled = runCommandLine(list))
        return *handled;
    // Qt reads the real command line itself on Windows; argv only names the program.
    static char programName[] = "Quellbrix";
    static char* argv[] = {programName, nullptr};
    int argc = 1;
    HostHooks appHooks;
    if (hooks.windowCreated) {
        auto created = hooks.windowCreated;
        // Captures a copy of the function pointer, so the callback does not depend on `hooks`
        // staying alive.
        appHooks.windowCreated = [created](quintptr window) { created(reinterpret_cast<void*>(window)); };
    }
    return runApp(argc, argv, list, appHooks);
}
