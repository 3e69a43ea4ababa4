/*
 * Mirrors the thread's execution state in m_held, so Windows is called only when the hold really
 * changes.
 */
#include "services/wake_lock_windows.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

WindowsWakeLock::~WindowsWakeLock()
{
    release();
}

Status WindowsWakeLock::acquire()
{
    if (m_held)
        return Status::success();
    // ES_CONTINUOUS makes the request last until the next such call; a return of 0 means failure,
    // and m_held then stays false.
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED | ES_SYSTEM_REQUIRED) == 0)
        return Status::failure(
            QStringLiteral("o Windows recusou manter a tela ligada (erro %1)").arg(qulonglong(GetLastError())));
    m_held = true;
    return Status::success();
}

Status WindowsWakeLock::release()
{
    if (!m_held)
        return Status::success();
    m_held = false;
    // ES_CONTINUOUS alone drops both requirements.
    if (SetThreadExecutionState(ES_CONTINUOUS) == 0)
        return Status::failure(
            QStringLiteral("o Windows recusou liberar a tela (erro %1)").arg(qulonglong(GetLastError())));
    return Status::success();
}
