/*
 * Carries out window requests on a QWidget held through a QPointer, which turns null when the
 * widget is destroyed, so each method tests it before use. Most requests become a change of Qt
 * window state or flags; covering the screen first tries a direct message to the X11 window
 * manager and falls back to Qt. The base class answers its optional requests with a failure, and
 * the free functions at the end chain requests through the abstract interface, so they work with
 * any implementation.
 */
#include "services/window_manager.h"

#include "services/shell_log.h"

// The one services file that touches widgets: it adapts the main window.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>

#ifdef QB_X11_WINDOW_STATE
#include <QtGui/qguiapplication_platform.h>
#include <xcb/xcb.h>
#endif

namespace {

#ifdef QB_X11_WINDOW_STATE
// Asks an X11 window manager to add or remove the full-screen state of
// `window` and nothing else. (Qt's own state change first takes the
// maximized state away and gives it back, and the window manager shows the
// window at its normal size in between.) False when not on X11.
bool requestX11FullScreen(QWidget* window, bool fullScreen)
{
    // Null when Qt runs on another platform plugin, such as Wayland, even in a build with X11
    // support.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    // The created test also matters for winId() below, which would otherwise create the native
    // window as a side effect.
    if (!connection || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    auto atom = [&](const char* name) -> xcb_atom_t {
        // Waits for the server's answer. The reply is allocated by xcb and must be freed here;
        // free() accepts the null of a failed request.
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : XCB_ATOM_NONE;
        free(reply);
        return result;
    };
    const xcb_atom_t state = atom("_NET_WM_STATE");
    const xcb_atom_t full = atom("_NET_WM_STATE_FULLSCREEN");
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (state == XCB_ATOM_NONE || full == XCB_ATOM_NONE || !screen)
        return false;
    // Zeroed so that data32[2], the slot for a second property, stays empty and only the
    // full-screen state changes.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = state;
    event.data.data32[0] = fullScreen ? 1 : 0; // add or remove
    event.data.data32[1] = full;
    event.data.data32[3] = 1; // asked by an application
    // Sent to the root window with the substructure masks because that is where a window manager
    // listens for such requests.
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    // xcb buffers its output; without the flush the message could wait until some later request.
    xcb_flush(connection);
    // Means the message was sent, not that the window manager acted on it.
    return true;
}
#else
// Without X11 support the answer sends coverScreen() and uncoverScreen() down their
// setWindowState() path.
bool requestX11FullScreen(QWidget*, bool)
{
    return false;
}
#endif

const QString kWindowClosed = QStringLiteral("a janela foi fechada");

} // namespace

QString unsupportedWindowRequest(const char* request)
{
    // For "bounds" this gives "pedido de janela não suportado: bounds".
    return QStringLiteral("pedido de janela não suportado: ") + QString::fromLatin1(request);
}

Result<bool> WindowManager::isMaximized()
{
    return Result<bool>::failure(unsupportedWindowRequest("isMaximized"));
}

Result<QRect> WindowManager::bounds()
{
    return Result<QRect>::failure(unsupportedWindowRequest("bounds"));
}

Status WindowManager::setBounds(const QRect&)
{
    return Status::failure(unsupportedWindowRequest("setBounds"));
}

Status WindowManager::unmaximize()
{
    return Status::failure(unsupportedWindowRequest("unmaximize"));
}

Status WindowManager::setAlwaysOnTop(bool)
{
    return Status::failure(unsupportedWindowRequest("setAlwaysOnTop"));
}

Status WindowManager::setFrameless(bool)
{
    return Status::failure(unsupportedWindowRequest("setFrameless"));
}

Status WindowManager::setTitleBarHidden(bool)
{
    return Status::failure(unsupportedWindowRequest("setTitleBarHidden"));
}

Result<QRect> WindowManager::screenGeometry()
{
    return Result<QRect>::failure(unsupportedWindowRequest("screenGeometry"));
}

Status WindowManager::coverScreen()
{
    return Status::failure(unsupportedWindowRequest("coverScreen"));
}

Status WindowManager::uncoverScreen()
{
    return Status::failure(unsupportedWindowRequest("uncoverScreen"));
}

Result<bool> WindowManager::isShownOnScreen()
{
    return Result<bool>::failure(unsupportedWindowRequest("isShownOnScreen"));
}

Status WindowManager::reshow()
{
    return Status::failure(unsupportedWindowRequest("reshow"));
}

QtWindowManager::QtWindowManager(QWidget* window) : m_window(window) {}

Result<bool> QtWindowManager::isMinimized()
{
    // A destroyed window answers no, so bringWindowToFront() skips the restore and gets the
    // closed-window failure from show().
    return Result<bool>::success(m_window && (m_window->windowState() & Qt::WindowMinimized));
}

Status QtWindowManager::restore()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    // Only the minimized bit goes: minimized plus maximized becomes maximized, so the window
    // returns to the place it had.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    return Status::success();
}

Status QtWindowManager::show()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    m_window->show();
    return Status::success();
}

Status QtWindowManager::focus()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    // Raising changes the stacking order and activating asks for the keyboard focus. The window
    // system may decline the latter, so success means only that it was asked.
    m_window->raise();
    m_window->activateWindow();
    return Status::success();
}

Status QtWindowManager::maximize()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    // Both bits change in one call, so the window is not restored to its normal size before being
    // maximized.
    m_window->setWindowState((m_window->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    return Status::success();
}

Result<bool> QtWindowManager::isMaximized()
{
    return Result<bool>::success(m_window && (m_window->windowState() & Qt::WindowMaximized));
}

Result<QRect> QtWindowManager::bounds()
{
    if (!m_window)
        return Result<QRect>::failure(kWindowClosed);
    // Excludes the frame, as setGeometry() does, so a rectangle read here can be given back to
    // setBounds() without the window drifting by the frame's thickness.
    return Result<QRect>::success(m_window->normalGeometry());
}

Status QtWindowManager::setBounds(const QRect& bounds)
{
    // Tested before the window, so an empty rectangle gets its own reason even after the window is
    // gone.
    if (bounds.width() < 1 || bounds.height() < 1)
        return Status::failure(QStringLiteral("retângulo da janela vazio"));
    if (!m_window)
        return Status::failure(kWindowClosed);
    const Qt::WindowStates state = m_window->windowState();
    // Left before the geometry is set, so that the rectangle applies to the normal window. A
    // minimized bit is kept.
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    m_window->setGeometry(bounds);
    return Status::success();
}

Status QtWindowManager::unmaximize()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
    return Status::success();
}

Status QtWindowManager::setAlwaysOnTop(bool onTop)
{
    if (onTop)
        return changeFlags(Qt::WindowStaysOnTopHint, {});
    return changeFlags({}, Qt::WindowStaysOnTopHint);
}

Status QtWindowManager::setFrameless(bool frameless)
{
    if (frameless)
        return changeFlags(Qt::FramelessWindowHint, {});
    return changeFlags({}, Qt::FramelessWindowHint);
}

Status QtWindowManager::setTitleBarHidden(bool hidden)
{
    // With CustomizeWindowHint only the hinted decorations are drawn: none of
    // the title bar's, the border stays.
    const Qt::WindowFlags titleBar =
        Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    // The frameless bit is cleared in both directions, since it would take away the border that
    // must stay.
    if (hidden)
        return changeFlags(Qt::CustomizeWindowHint, titleBar | Qt::FramelessWindowHint);
    return changeFlags(titleBar, Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
}

Result<QRect> QtWindowManager::screenGeometry()
{
    // A destroyed window also falls back to the primary display, so this fails only when there is
    // no screen at all.
    QScreen* screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return Result<QRect>::failure(QStringLiteral("nenhuma tela conectada"));
    // The full geometry, including the space that panels or a task bar occupy.
    return Result<QRect>::success(screen->geometry());
}

Status QtWindowManager::coverScreen()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    // The full-screen state on top of the current one: the window system
    // goes straight from the maximized (or normal) place to the whole
    // display, and back again when it ends. The toolkit learns the new state
    // from the window system.
    if (m_window->isVisible() && requestX11FullScreen(m_window, true))
        return Status::success();
    const Qt::WindowStates state = m_window->windowState();
    // The maximized bit stays beside the full-screen one: maximized becomes maximized plus full
    // screen, and uncoverScreen() then removes just the latter.
    m_window->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
    return Status::success();
}

Status QtWindowManager::uncoverScreen()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    const Qt::WindowStates state = m_window->windowState();
    // Sent without looking at the toolkit's state first, which may lag behind the window manager
    // after an X11 coverScreen().
    if (m_window->isVisible() && requestX11FullScreen(m_window, false))
        return Status::success();
    if (state & Qt::WindowFullScreen)
        m_window->setWindowState(state & ~Qt::WindowFullScreen);
    return Status::success();
}

Result<bool> QtWindowManager::isShownOnScreen()
{
    if (!m_window || !m_window->isVisible() || (m_window->windowState() & Qt::WindowMinimized))
        return Result<bool>::success(false);
    const QWindow* handle = m_window->windowHandle();
    // A visible widget can still be unexposed when the window system has withdrawn it, hence the
    // question to the native window.
    return Result<bool>::success(handle && handle->isExposed());
}

Status QtWindowManager::reshow()
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    // show() does nothing on a widget that already counts as visible; hiding it first forces a new
    // map.
    if (m_window->isVisible())
        m_window->hide();
    m_window->show();
    return Status::success();
}

Status QtWindowManager::changeFlags(Qt::WindowFlags on, Qt::WindowFlags off)
{
    if (!m_window)
        return Status::failure(kWindowClosed);
    const Qt::WindowFlags before = m_window->windowFlags();
    // `off` is applied last and wins over `on` when a flag is in both. Bits in neither, such as
    // the window type, pass through unchanged.
    const Qt::WindowFlags after = (before | on) & ~off;
    if (after == before)
        return Status::success();
    // overrideWindowFlags() only records the flags in the widget and setFlags() passes them to the
    // native window. Both are needed: otherwise windowFlags() would go stale and the next
    // comparison above would go wrong.
    if (QWindow* handle = m_window->windowHandle(); handle && m_window->testAttribute(Qt::WA_WState_Created)) {
        // Told to the live window: it is neither unmapped nor created anew,
        // so nothing else shows through while the decorations change, and
        // the window system cannot lose it between an unmap and a map.
        m_window->overrideWindowFlags(after);
        handle->setFlags(after);
        return Status::success();
    }
    // Not created yet: the flags are simply the ones it will be created with.
    const bool visible = m_window->isVisible();
    // State, position and visibility are read beforehand because setWindowFlags() hides the widget
    // and may reset them.
    const Qt::WindowStates state = m_window->windowState();
    const QPoint position = m_window->pos();
    m_window->setWindowFlags(after);
    m_window->setWindowState(state);
    // In the other states the position is not the one of the normal window, so it is not applied.
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        m_window->move(position);
    if (visible)
        m_window->show();
    return Status::success();
}

bool logWindowFailure(const Status& status, const char* request)
{
    if (!status.ok())
        qCWarning(lcShell).noquote() << "window request" << request << "failed:" << status.error();
    return status.ok();
}

Status bringWindowToFront(WindowManager& manager)
{
    Status first = Status::success();
    auto note = [&first](const Status& status, const char* request) {
        // The logging call comes first in the condition, so later failures are logged too: if
        // show() and focus() both fail, both appear in the log and the one from show() is
        // returned.
        if (!logWindowFailure(status, request) && first.ok())
            first = status;
    };
    const Result<bool> minimized = manager.isMinimized();
    note(minimized.ok() ? Status::success() : Status::failure(minimized.error()), "isMinimized");
    if (minimized.ok() && minimized.value())
        note(manager.restore(), "restore");
    note(manager.show(), "show");
    note(manager.focus(), "focus");
    return first;
}

// Unlike bringWindowToFront(), this logs nothing; reporting the returned failure is left to the
// caller.
Status prepareWindow(WindowManager& manager)
{
    if (Status shown = manager.show(); !shown)
        return shown;
    if (Status focused = manager.focus(); !focused)
        return focused;
    return manager.maximize();
}
