/*
 * Keeps one wake lock for two independent wishes, the choice in m_on and the hold in
 * m_presentationHold. Switching one off releases the lock only if the other is off too, while
 * closing releases it regardless.
 */
#include "services/keep_screen_on.h"

#include "services/shell_log.h"
#include "services/wake_lock.h"

KeepScreenOn::KeepScreenOn(WakeLock& wakeLock, QObject* parent) : QObject(parent), m_wakeLock(wakeLock) {}

Status KeepScreenOn::set(bool on)
{
    Status locked = on ? m_wakeLock.acquire() : letGo();
    if (!locked.ok())
        return locked;
    if (m_on != on) {
        m_on = on;
        Q_EMIT changed();
    }
    return Status::success();
}

Status KeepScreenOn::restore(bool on)
{
    Status locked = on ? m_wakeLock.acquire() : letGo();
    if (m_on != on) {
        m_on = on;
        Q_EMIT changed();
    }
    return locked;
}

void KeepScreenOn::releaseForClose()
{
    m_presentationHold = false;
    if (const Status released = m_wakeLock.release(); !released.ok())
        qCWarning(lcShell).noquote() << "letting the screen sleep again at close failed:" << released.error();
}

Status KeepScreenOn::holdForPresentation(bool held)
{
    // Recorded before the lock is tried, so even after a failed acquire letGo() reports success
    // without releasing until the hold ends.
    m_presentationHold = held;
    if (held)
        return m_wakeLock.acquire();
    return m_on ? Status::success() : m_wakeLock.release();
}

Status KeepScreenOn::letGo()
{
    return m_presentationHold ? Status::success() : m_wakeLock.release();
}
