#pragma once

#include <QLoggingCategory>

// Diagnostics of start-up and the single-instance hand-off. Quiet unless
// enabled with QT_LOGGING_RULES="quellbrix.shell.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcShell)

// What the stored settings could not do (read, write, convert), with the
// reason, where no notice tells the user. Warnings show by default.
Q_DECLARE_LOGGING_CATEGORY(lcSettings)
