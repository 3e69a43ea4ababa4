/*
 * Defines two Qt logging categories, silent below warning level by default.
 */
#include "services/shell_log.h"

Q_LOGGING_CATEGORY(lcShell, "quellbrix.shell", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSettings, "quellbrix.settings", QtWarningMsg)
