#pragma once

#include <QStringList>
#include <optional>

// Handles the options that run without a window (--help, --version, --export).
// Returns the exit code when the arguments were such an option, nothing when
// the program should start normally.
std::optional<int> runCommandLine(const QStringList& args);
