#pragma once

#include "services/wake_lock.h"

#include <QDBusConnection>

// Wake lock through the org.freedesktop.ScreenSaver service (object
// /org/freedesktop/ScreenSaver): Inhibit("Quellbrix", reason) while held, then
// UnInhibit with the cookie it gave. No bus or no service is an error. Calls
// wait for the answer, at most a few seconds.
class DBusScreenSaverWakeLock : public WakeLock {
public:
    // `bus` is normally QDBusConnection::sessionBus().
    explicit DBusScreenSaverWakeLock(QDBusConnection bus);
    ~DBusScreenSaverWakeLock() override;
    DBusScreenSaverWakeLock(const DBusScreenSaverWakeLock&) = delete;
    DBusScreenSaverWakeLock& operator=(const DBusScreenSaverWakeLock&) = delete;

    Status acquire() override;
    // The hold counts as let go even when the service fails to answer: it
    // ends with this program's bus connection anyway.
    Status release() override;
    bool isHeld() const override { return m_cookie.has_value(); }

private:
    QDBusConnection m_bus;
    std::optional<uint> m_cookie;
};
