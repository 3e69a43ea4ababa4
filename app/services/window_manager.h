#pragma once

#include "core/result.h"

#include <QPointer>
#include <QRect>

class QWidget;

// The requests made of the main window: start-up, hand-off and the full-screen
// presentation. Each request answers on its own whether it worked and, when it
// did not, why; callers go on request by request, so a platform that lacks
// one still gets the nearest arrangement, and they log or show the reason.
//
// The full-screen requests (from isMaximized() on) fail by default, as on a
// platform without them.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual Result<bool> isMinimized() = 0;
    virtual Status restore() = 0;
    virtual Status show() = 0;
    virtual Status focus() = 0;
    virtual Status maximize() = 0;

    virtual Result<bool> isMaximized();
    // The window's position and size on the desktop (inside its frame) as it
    // is, or, while maximized, as it will be when it is no longer maximized.
    virtual Result<QRect> bounds();
    // Leaves the maximized state and puts the window (inside its frame) at
    // `bounds`; an empty rectangle is refused.
    virtual Status setBounds(const QRect& bounds);
    virtual Status unmaximize();
    virtual Status setAlwaysOnTop(bool onTop);
    // A frameless window has neither title bar nor border.
    virtual Status setFrameless(bool frameless);
    // Hidden: no title bar, the border stays. Shown: the normal title bar and
    // border, which also ends a frameless state.
    virtual Status setTitleBarHidden(bool hidden);
    // The full geometry of the display the window is on (the primary display
    // when that is unknown), in desktop coordinates.
    virtual Result<QRect> screenGeometry();

    // Whether coverScreen() and uncoverScreen() work here. Without them the
    // display is covered by leaving the maximized state and setting bounds.
    virtual bool canCoverScreen() const { return false; }
    // Covers the whole display the window is on in one step, with no frame
    // drawn at another size on the way; the maximized or normal place is kept
    // and comes back with uncoverScreen().
    virtual Status coverScreen();
    virtual Status uncoverScreen();
    // Whether the window is on the screen now: shown, not minimized, and
    // mapped by the window system (which may have withdrawn a window the
    // toolkit still counts as shown).
    virtual Result<bool> isShownOnScreen();
    // Shows the window anew, also when the toolkit counts it as shown.
    virtual Status reshow();
};

// The reason a request the base class does not carry out gives.
QString unsupportedWindowRequest(const char* request);

// WindowManager over a top-level QWidget. Requests on a destroyed window fail
// with "a janela foi fechada", except the questions "is it minimized",
// "is it maximized" and "is it shown", which answer no.
// Changes of the window flags are made on the live window: it stays mapped,
// in place and at its size.
class QtWindowManager : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);
    Result<bool> isMinimized() override;
    Status restore() override;
    Status show() override;
    Status focus() override;
    Status maximize() override;

    Result<bool> isMaximized() override;
    Result<QRect> bounds() override;
    Status setBounds(const QRect& bounds) override;
    Status unmaximize() override;
    Status setAlwaysOnTop(bool onTop) override;
    Status setFrameless(bool frameless) override;
    Status setTitleBarHidden(bool hidden) override;
    Result<QRect> screenGeometry() override;
    bool canCoverScreen() const override { return true; }
    Status coverScreen() override;
    Status uncoverScreen() override;
    Result<bool> isShownOnScreen() override;
    Status reshow() override;

private:
    // Sets the `on` flags and clears the `off` flags, then shows the window
    // again where it was.
    Status changeFlags(Qt::WindowFlags on, Qt::WindowFlags off);

    QPointer<QWidget> m_window;
};

// Logs a failed window request with its reason (nothing when it worked) and
// returns whether it worked.
bool logWindowFailure(const Status& status, const char* request);
template <typename T> bool logWindowFailure(const Result<T>& result, const char* request)
{
    return logWindowFailure(result.ok() ? Status::success() : Status::failure(result.error()), request);
}

// Restores the window when it is minimized, then shows it, then focuses it.
// Every request is attempted even when an earlier one failed (a failed "is it
// minimized" question skips only the restore); each failure is logged with
// its reason. Returns the first failure, if any.
Status bringWindowToFront(WindowManager& manager);

// Shows the window, focuses it and maximizes it, in that order, stopping at
// the first failure, which it returns.
Status prepareWindow(WindowManager& manager);
