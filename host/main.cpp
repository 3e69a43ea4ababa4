// Entry point outside Windows (Windows uses win32_main.cpp).
//
// The command line (--export, --help, --version) runs from the export
// library alone. The editor's library, with the widget, network, SQL and
// D-Bus libraries it needs, is loaded only when a window is to be shown, so a
// headless export starts without them.
#include "core/native_file_name.h"
#include "main/command_line.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

int main(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << nativefilename::fromNative(QByteArray(argv[i])); // a file name that is not text stays whole
    if (std::optional<int> handled = runCommandLine(args)) {
        // Its work is done and its file is on disk: the program ends here
        // without running the forty-odd libraries' exit handlers, which page
        // their code in only to tear down what the process gives back anyway.
        std::fflush(nullptr);
        std::_Exit(*handled);
    }

    // Found next to the program (or in ../lib once installed) through the
    // executable's run path.
    void* editor = dlopen(QB_APP_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!editor) {
        std::fprintf(stderr, "Quellbrix: não foi possível carregar o editor: %s\n", dlerror());
        return 1;
    }
    using Entry = int (*)(int*, char**, const QStringList*);
    const auto run = reinterpret_cast<Entry>(dlsym(editor, "quellbrixRunApp"));
    if (!run) {
        std::fprintf(stderr, "Quellbrix: não foi possível carregar o editor: %s\n", dlerror());
        return 1;
    }
    return run(&argc, argv, &args);
}
