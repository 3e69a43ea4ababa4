#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>

// The window requests the start-up and hand-off need. Each request may fail on
// its own (by throwing); callers absorb failures one request at a time.
class WindowManager {
public:
    virtual ~WindowManager() = default;
    virtual bool isMinimized() = 0;
    virtual void restore() = 0;
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void maximize() = 0;
};

// WindowManager over a top-level QWidget. Requests on a destroyed window do
// nothing.
class QtWindowManager : public WindowManager {
public:
    explicit QtWindowManager(QWidget* window);
    bool isMinimized() override;
    void restore() override;
    void show() override;
    void focus() override;
    void maximize() override;

private:
    QPointer<QWidget> m_window;
};

// Restores the window when it is minimized, then shows it, then focuses it.
// Every request is attempted even when an earlier one failed; a failed
// "is it minimized" question skips only the restore.
void bringWindowToFront(WindowManager& manager);

// Shows the window, focuses it and maximizes it, in that order; failures
// propagate.
void prepareWindow(WindowManager& manager);
