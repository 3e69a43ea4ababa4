#include "services/window_manager.h"

// The one services file that touches widgets: it adapts the main window.
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>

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
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection || !window->testAttribute(Qt::WA_WState_Created))
        return false;
    auto atom = [&](const char* name) -> xcb_atom_t {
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
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = xcb_window_t(window->winId());
    event.type = state;
    event.data.data32[0] = fullScreen ? 1 : 0; // add or remove
    event.data.data32[1] = full;
    event.data.data32[3] = 1; // asked by an application
    xcb_send_event(connection, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
    return true;
}
#else
bool requestX11FullScreen(QWidget*, bool)
{
    return false;
}
#endif

[[noreturn]] void unsupported(const char* request)
{
    throw std::runtime_error(std::string("pedido de janela não suportado: ") + request);
}

} // namespace

bool WindowManager::isMaximized()
{
    unsupported("isMaximized");
}

QRect WindowManager::bounds()
{
    unsupported("bounds");
}

void WindowManager::setBounds(const QRect&)
{
    unsupported("setBounds");
}

void WindowManager::unmaximize()
{
    unsupported("unmaximize");
}

void WindowManager::setAlwaysOnTop(bool)
{
    unsupported("setAlwaysOnTop");
}

void WindowManager::setFrameless(bool)
{
    unsupported("setFrameless");
}

void WindowManager::setTitleBarHidden(bool)
{
    unsupported("setTitleBarHidden");
}

QRect WindowManager::screenGeometry()
{
    unsupported("screenGeometry");
}

void WindowManager::coverScreen()
{
    unsupported("coverScreen");
}

void WindowManager::uncoverScreen()
{
    unsupported("uncoverScreen");
}

bool WindowManager::isShownOnScreen()
{
    unsupported("isShownOnScreen");
}

void WindowManager::reshow()
{
    unsupported("reshow");
}

QtWindowManager::QtWindowManager(QWidget* window) : m_window(window) {}

bool QtWindowManager::isMinimized()
{
    return m_window && (m_window->windowState() & Qt::WindowMinimized);
}

void QtWindowManager::restore()
{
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

bool QtWindowManager::isMaximized()
{
    return m_window && (m_window->windowState() & Qt::WindowMaximized);
}

QRect QtWindowManager::bounds()
{
    if (!m_window)
        throw std::runtime_error("a janela foi fechada");
    return m_window->normalGeometry();
}

void QtWindowManager::setBounds(const QRect& bounds)
{
    if (bounds.width() < 1 || bounds.height() < 1)
        throw std::invalid_argument("retângulo da janela vazio");
    if (!m_window)
        return;
    const Qt::WindowStates state = m_window->windowState();
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        m_window->setWindowState(state & ~(Qt::WindowMaximized | Qt::WindowFullScreen));
    m_window->setGeometry(bounds);
}

void QtWindowManager::unmaximize()
{
    if (m_window)
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMaximized);
}

void QtWindowManager::setAlwaysOnTop(bool onTop)
{
    if (onTop)
        changeFlags(Qt::WindowStaysOnTopHint, {});
    else
        changeFlags({}, Qt::WindowStaysOnTopHint);
}

void QtWindowManager::setFrameless(bool frameless)
{
    if (frameless)
        changeFlags(Qt::FramelessWindowHint, {});
    else
        changeFlags({}, Qt::FramelessWindowHint);
}

void QtWindowManager::setTitleBarHidden(bool hidden)
{
    // With CustomizeWindowHint only the hinted decorations are drawn: none of
    // the title bar's, the border stays.
    const Qt::WindowFlags titleBar =
        Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (hidden)
        changeFlags(Qt::CustomizeWindowHint, titleBar | Qt::FramelessWindowHint);
    else
        changeFlags(titleBar, Qt::CustomizeWindowHint | Qt::FramelessWindowHint);
}

QRect QtWindowManager::screenGeometry()
{
    QScreen* screen = m_window ? m_window->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        throw std::runtime_error("nenhuma tela conectada");
    return screen->geometry();
}

void QtWindowManager::coverScreen()
{
    if (!m_window)
        return;
    // The full-screen state on top of the current one: the window system
    // goes straight from the maximized (or normal) place to the whole
    // display, and back again when it ends. The toolkit learns the new state
    // from the window system.
    if (m_window->isVisible() && requestX11FullScreen(m_window, true))
        return;
    const Qt::WindowStates state = m_window->windowState();
    m_window->setWindowState((state & ~Qt::WindowMinimized) | Qt::WindowFullScreen);
}

void QtWindowManager::uncoverScreen()
{
    if (!m_window)
        return;
    const Qt::WindowStates state = m_window->windowState();
    if (m_window->isVisible() && requestX11FullScreen(m_window, false))
        return;
    if (state & Qt::WindowFullScreen)
        m_window->setWindowState(state & ~Qt::WindowFullScreen);
}

bool QtWindowManager::isShownOnScreen()
{
    if (!m_window || !m_window->isVisible() || (m_window->windowState() & Qt::WindowMinimized))
        return false;
    const QWindow* handle = m_window->windowHandle();
    return handle && handle->isExposed();
}

void QtWindowManager::reshow()
{
    if (!m_window)
        return;
    if (m_window->isVisible())
        m_window->hide();
    m_window->show();
}

void QtWindowManager::changeFlags(Qt::WindowFlags on, Qt::WindowFlags off)
{
    if (!m_window)
        return;
    const Qt::WindowFlags before = m_window->windowFlags();
    const Qt::WindowFlags after = (before | on) & ~off;
    if (after == before)
        return;
    if (QWindow* handle = m_window->windowHandle(); handle && m_window->testAttribute(Qt::WA_WState_Created)) {
        // Told to the live window: it is neither unmapped nor created anew,
        // so nothing else shows through while the decorations change, and
        // the window system cannot lose it between an unmap and a map.
        m_window->overrideWindowFlags(after);
        handle->setFlags(after);
        return;
    }
    // Not created yet: the flags are simply the ones it will be created with.
    const bool visible = m_window->isVisible();
    const Qt::WindowStates state = m_window->windowState();
    const QPoint position = m_window->pos();
    m_window->setWindowFlags(after);
    m_window->setWindowState(state);
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        m_window->move(position);
    if (visible)
        m_window->show();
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
