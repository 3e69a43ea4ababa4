#pragma once

// Gives the process a console for its output: the parent's console when it
// has one; otherwise, when a debugger is present, a console of its own.
void attachConsoleUnderDebugger();
