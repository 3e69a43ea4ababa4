#pragma once

#include "services/wake_lock.h"

// Wake lock through SetThreadExecutionState: display and system required
// while held. The state belongs to the calling thread, so acquire and release
// on the same (UI) thread.
class WindowsWakeLock : public WakeLock {
public:
    WindowsWakeLock() = default;
    ~WindowsWakeLock() override;
    WindowsWakeLock(const WindowsWakeLock&) = delete;
    WindowsWakeLock& operator=(const WindowsWakeLock&) = delete;

    Status acquire() override;
    Status release() override;
    bool isHeld() const override { return m_held; }

private:
    bool m_held = false;
};
