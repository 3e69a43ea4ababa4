#pragma once

#include "ui/scheduler.h"

#include <QObject>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class HomePageHost;
class WakeLock;
class WindowManager;

// The presentation mode of the editor: every control hidden, the window
// borderless, on top and covering its display, the scene scaled to the
// larger canvas; plus keeping the screen awake. Holds the hidden-UI state,
// the reference canvas size and the canvas identity that the page draws from.
class HomePageFullscreenPart : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHintDuration{2000};

    // `measureCanvas` gives the canvas region's current size, or nothing
    // when it has not been laid out.
    HomePageFullscreenPart(HomePageHost& host, WindowManager& windowManager, WakeLock& wakeLock,
                           std::function<std::optional<QSizeF>()> measureCanvas, QObject* parent = nullptr);

    bool isUiHidden() const { return m_isUiHidden; }
    bool isTogglingUi() const { return m_isTogglingUi; }
    bool showHiddenUiHint() const { return m_showHiddenUiHint; }
    int uiToggleGeneration() const { return m_uiToggleGeneration; }
    int canvasGeneration() const { return m_canvasGeneration; }
    // "canvas_<hidden>_<generation>": a new identity means a new canvas, with
    // no gesture state of the previous one.
    QString canvasIdentity() const;
    std::optional<QSizeF> referenceCanvasSize() const { return m_referenceCanvasSize; }
    bool isFullscreenApplied() const { return m_fullscreenApplied; }

    // Switches between editing and presenting; ignored while a switch runs.
    void toggleUiHidden(bool hide);
    // Turns keep-screen-on over and reports the outcome in a notice.
    void toggleKeepScreenOn();
    // The canvas has been laid out at `size`: while editing, the reference
    // size follows it.
    void canvasLaidOut(QSizeF size);
    // Forgets every pending step (the page is closing).
    void shutdown();

Q_SIGNALS:
    // Any of the values above changed: the page redraws.
    void changed();
    // The canvas identity changed: the page drops the canvas's gesture state.
    void canvasReplaced();

private:
    void after(std::chrono::milliseconds delay, std::function<void()> step);
    void settle(std::chrono::milliseconds delay, std::function<void()> step);
    void applyWindowsFullscreen(bool enter, std::function<void()> done);
    void finishToggle(int generation);
    void setReference(std::optional<QSizeF> measured);

    HomePageHost& m_host;
    WindowManager& m_windowManager;
    WakeLock& m_wakeLock;
    std::function<std::optional<QSizeF>()> m_measureCanvas;

    bool m_isUiHidden = false;
    bool m_isTogglingUi = false;
    bool m_showHiddenUiHint = false;
    int m_uiToggleGeneration = 0;
    int m_canvasGeneration = 0;
    std::optional<QSizeF> m_referenceCanvasSize;
    Scheduler::TaskId m_hintTimer = 0;

    // The window as it was when the presentation began.
    std::optional<bool> m_wasMaximized;
    std::optional<QRect> m_savedBounds;
    bool m_fullscreenApplied = false;
    bool m_shutDown = false;
};
