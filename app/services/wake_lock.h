#pragma once

#include <QString>
#include <memory>
#include <optional>

// Keeps the display on (and the system awake) while the backdrop is shown.
// Requests answer synchronously; each returns the error text on failure and
// nothing on success.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    // Holds the screen on until release(). Acquiring while held keeps the one
    // hold.
    virtual std::optional<QString> acquire() = 0;
    // Lets the screen sleep again. Releasing what is not held succeeds.
    virtual std::optional<QString> release() = 0;
    virtual bool isHeld() const = 0;
};

// The platform's wake lock: the thread execution state on Windows, the
// org.freedesktop.ScreenSaver service on the session bus on Linux; elsewhere
// one whose acquire() reports that the platform has none. The lock is let go
// when the object is destroyed.
std::unique_ptr<WakeLock> createSystemWakeLock();
