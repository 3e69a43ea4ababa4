#pragma once

#include <QStringList>

// The library's entry point. `args` are the command-line arguments without the
// program name. Returns the process exit code.
int runApp(int& argc, char** argv, const QStringList& args);
