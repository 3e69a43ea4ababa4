/*
 * Carries out window requests on a QWidget and arranges them into two sequences.
 * bringWindowToFront wraps each request so that a failure does not stop the next, while in
 * prepareWindow the first exception ends the sequence.
 */
#include "main/window_manager.h"

QtWindowManager::QtWindowManager(QWidget* window) : m_window(window) {}

bool QtWindowManager::isMinimized()
{
    return m_window && (m_window->windowState() & Qt::WindowMinimized);
}

void QtWindowManager::restore()
{
    // Clears only the minimized flag, so a window that was also maximized comes back maximized.
    if (m_window)
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
}

void QtWindowManager::show()
{
    if (m_window)
        m_window->show();
}

void QtWindowManager::focus()
{
    if (!m_window)
        return;
    m_window->raise();
    m_window->activateWindow();
}

void QtWindowManager::maximize()
{
    if (m_window)
        m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
}

namespace {

template <typename Request> void attempt(Request&& request)
{
    try {
        request();
    } catch (...) {
        // A platform that lacks the request keeps its nearest arrangement.
    }
}

} // namespace

void bringWindowToFront(WindowManager& manager)
{
    // Stays empty when the question throws, which then counts as not minimized.
    std::optional<bool> minimized;
    attempt([&] { minimized = manager.isMinimized(); });
    if (minimized.value_or(false))
        attempt([&] { manager.restore(); });
    attempt([&] { manager.show(); });
    attempt([&] { manager.focus(); });
}

void prepareWindow(WindowManager& manager)
{
    manager.show();
    manager.focus();
    manager.maximize();
}
