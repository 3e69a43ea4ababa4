#pragma once

#include "core/result.h"

#include <QString>
#include <memory>

// Keeps the display on (and the system awake) while the backdrop is shown.
// Requests answer synchronously; each returns whether it worked and, when
// not, why.
class WakeLock {
public:
    virtual ~WakeLock() = default;
    // Holds the screen on until release(). Acquiring while held keeps the one
    // hold.
    virtual Status acquire() = 0;
    // Lets the screen sleep again. Releasing what is not held succeeds.
    virtual Status release() = 0;
    virtual bool isHeld() const = 0;
};

// The platform's wake lock: the thread execution state on Windows, the
// org.freedesktop.ScreenSaver service on the session bus on Linux; elsewhere
// one whose acquire() reports that the platform has none. The lock is let go
// when the object is destroyed.
std::unique_ptr<WakeLock> createSystemWakeLock();
