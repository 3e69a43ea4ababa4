/*
 * Chooses the wake lock at compile time, so exactly one implementation is built into
 * createSystemWakeLock() and the caller gets an object on every platform.
 */
#include "services/wake_lock.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)
#include "services/wake_lock_windows.h"
#elif defined(QB_WAKE_LOCK_DBUS)
#include "services/wake_lock_dbus.h"
#endif

namespace {

// Called only from the last preprocessor branch below; the attribute silences the unused-function
// warning in the other builds.
[[maybe_unused]] std::unique_ptr<WakeLock> unsupportedWakeLock()
{
    class Unsupported : public WakeLock {
    public:
        Status acquire() override
        {
            return Status::failure(QStringLiteral("este sistema não permite manter a tela ligada"));
        }
        Status release() override { return Status::success(); }
        bool isHeld() const override { return false; }
    };
    return std::make_unique<Unsupported>();
}

} // namespace

std::unique_ptr<WakeLock> createSystemWakeLock()
{
#if defined(Q_OS_WIN)
    return std::make_unique<WindowsWakeLock>();
#elif defined(QB_WAKE_LOCK_DBUS)
    return std::make_unique<DBusScreenSaverWakeLock>(QDBusConnection::sessionBus());
#else
    return unsupportedWakeLock();
#endif
}
