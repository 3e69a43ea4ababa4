#pragma once

#include <QPointer>
#include <QRect>

class QWidget;

// The requests made of the main window: start-up, hand-off and the full-screen
// presentation. Each request may fail on its own (by throwing); callers absorb
// failures one request at a time, so a platform that lacks one still gets the
// nearest arrangement.
//
// The full-screen requests (from isMaximized() on) throw std::runtime_error by
// default, as a platform without them would.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual bool isMinimized() = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void maximize() = 0;

    virtual bool isMaximized();
    // The window's position and size on the desktop (inside its frame) as it
    // is, or, while maximized, as it will be when it is no longer maximized.
    virtual QRect bounds();
    // Leaves the maximized state and puts the window (inside its frame) at
    // `bounds`, which must not be empty.
    virtual void setBounds(const QRect& bounds);
    virtual void unmaximize();
    virtual void setAlwaysOnTop(bool onTop);
    // A frameless window has neither title bar nor border.
    virtual void setFrameless(bool frameless);
    // Hidden: no title bar, the border stays. Shown: the normal title bar and
    // border, which also ends a frameless state.
    virtual void setTitleBarHidden(bool hidden);
    // The full geometry of the display the window is on (the primary display
    // when that is unknown), in desktop coordinates.
    virtual QRect screenGeometry();

    // Whether coverScreen() and uncoverScreen() work here. Without them the
    // display is covered by leaving the maximized state and setting bounds.
    virtual bool canCoverScreen() const { return false; }
    // Covers the whole display the window is on in one step, with no frame
    // drawn at another size on the way; the maximized or normal place is kept
    // and comes back with uncoverScreen().
    virtual void coverScreen();
    virtual void uncoverScreen();
    // Whether the window is on the screen now: shown, not minimized, and
    // mapped by the window system (which may have withdrawn a window the
    // toolkit still counts as shown).
    virtual bool isShownOnScreen();
    // Shows the window anew, also when the toolkit counts it as shown.
    virtual void reshow();
};

// WindowManager over a top-level QWidget. Requests on a destroyed window do
// nothing; questions about one answer "not minimized", "not maximized", "not
// shown", and bounds() throws. Changes of the window flags are made on the
// live window: it stays mapped, in place and at its size.
class QtWindowManager : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);
    bool isMinimized() override;
    void restore() override;
    void show() override;
    void focus() override;
    void maximize() override;

    bool isMaximized() override;
    QRect bounds() override;
    void setBounds(const QRect& bounds) override;
    void unmaximize() override;
    void setAlwaysOnTop(bool onTop) override;
    void setFrameless(bool frameless) override;
    void setTitleBarHidden(bool hidden) override;
    QRect screenGeometry() override;
    bool canCoverScreen() const override { return true; }
    void coverScreen() override;
    void uncoverScreen() override;
    bool isShownOnScreen() override;
    void reshow() override;

private:
    // Sets the `on` flags and clears the `off` flags, then shows the window
    // again where it was.
    void changeFlags(Qt::WindowFlags on, Qt::WindowFlags off);

    QPointer<QWidget> m_window;
};

// Restores the window when it is minimized, then shows it, then focuses it.
// Every request is attempted even when an earlier one failed; a failed
// "is it minimized" question skips only the restore.
void bringWindowToFront(WindowManager& manager);

// Shows the window, focuses it and maximizes it, in that order; failures
// propagate.
void prepareWindow(WindowManager& manager);
