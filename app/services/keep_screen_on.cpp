#include "services/keep_screen_on.h"

#include "services/wake_lock.h"

KeepScreenOn::KeepScreenOn(WakeLock& wakeLock, QObject* parent) : QObject(parent), m_wakeLock(wakeLock) {}

std::optional<QString> KeepScreenOn::set(bool on)
{
    if (std::optional<QString> error = on ? m_wakeLock.acquire() : letGo())
        return error;
    if (m_on != on) {
        m_on = on;
        Q_EMIT changed();
    }
    return std::nullopt;
}

std::optional<QString> KeepScreenOn::restore(bool on)
{
    std::optional<QString> error = on ? m_wakeLock.acquire() : letGo();
    if (m_on != on) {
        m_on = on;
        Q_EMIT changed();
    }
    return error;
}

void KeepScreenOn::releaseForClose()
{
    m_presentationHold = false;
    m_wakeLock.release();
}

std::optional<QString> KeepScreenOn::holdForPresentation(bool held)
{
    m_presentationHold = held;
    if (held)
        return m_wakeLock.acquire();
    return m_on ? std::nullopt : m_wakeLock.release();
}

std::optional<QString> KeepScreenOn::letGo()
{
    return m_presentationHold ? std::nullopt : m_wakeLock.release();
}
