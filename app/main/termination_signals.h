#pragma once

class QObject;

// Turns SIGTERM, SIGINT and SIGHUP (a session that ends, a service manager
// that stops the program) into an orderly quit of the event loop, so the
// closing save runs as when the window is closed. Does nothing on Windows,
// where the session's end arrives as window messages.
void quitOnTerminationSignals(QObject* parent);
