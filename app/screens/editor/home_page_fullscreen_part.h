#pragma once

#include "screens/editor/editor_context.h"

#include "editor/presentation_state.h"
#include "ui/scheduler.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QRect>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

class KeepScreenOn;
class WindowManager;

// The presentation mode of the editor: every control hidden, the window
// borderless, on top and covering its display, the scene scaled to the
// larger canvas; plus the keep-screen-on switch. Runs the steps of entering
// and leaving, and keeps the presentation state (hidden UI, reference canvas
// size, hint) and the canvas identity that the page draws from.
class HomePageFullscreenPart : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kHintDuration{2000};
    // After a switch the window must be on the screen within this time, or
    // it is shown anew.
    static constexpr std::chrono::milliseconds kShownDeadline{600};
    static constexpr std::chrono::milliseconds kShownPoll{50};
    // The cover stays this long after the presented canvas has been built,
    // so that its first frame is drawn beneath it.
    static constexpr std::chrono::milliseconds kCoverLinger{50};

    // `measureCanvas` gives the canvas region's current size, or nothing
    // when it has not been laid out.
    HomePageFullscreenPart(const EditorContext& context, KeepScreenOn& keepScreenOn, WindowManager& windowManager,
                           std::function<std::optional<QSizeF>()> measureCanvas, QObject* parent = nullptr);
    ~HomePageFullscreenPart() override;

    const PresentationState& state() const { return m_state; }
    bool isUiHidden() const { return m_state.uiHidden; }
    bool isTogglingUi() const { return m_isTogglingUi; }
    bool showHiddenUiHint() const { return m_state.hintShown; }
    int uiToggleGeneration() const { return m_uiToggleGeneration; }
    int canvasGeneration() const { return m_canvasGeneration; }
    // "canvas_<hidden>_<generation>": a new identity means a new canvas, with
    // no gesture state of the previous one.
    QString canvasIdentity() const;
    std::optional<QSizeF> referenceCanvasSize() const { return m_state.referenceCanvasSize; }
    bool isFullscreenApplied() const { return m_fullscreenApplied; }
    // While entering the presentation the page shows nothing but the canvas
    // colour over the whole window.
    bool isCovering() const { return m_covering; }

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
    // The steps of entering and leaving, each one sequence in time; they end
    // early, doing nothing more, once the part shuts down.
    QCoro::Task<> enterPresentation(int generation);
    QCoro::Task<> leavePresentation(int generation);
    // Lets the frame being drawn finish, waits `delay`, then lets the next
    // one be drawn; false when cancelled.
    QCoro::Task<bool> settle(std::chrono::milliseconds delay);
    // Arranges the window to cover its display, and back as it was; false
    // when cancelled on the way.
    QCoro::Task<bool> coverWindow();
    QCoro::Task<bool> uncoverWindow();
    void decorateForPresentation();
    void finishToggle(int generation);
    void setReference(std::optional<QSizeF> measured);
    // Closes the sheets and dialogs that may be dismissed; false (and a
    // notice) when one waits for an answer.
    bool clearModalSurfaces();
    void setNoticesSuppressed(bool suppressed);
    // Makes sure the window is on the screen after a switch: waits for it up
    // to kShownDeadline, then shows it anew and arranges it again.
    QCoro::Task<> confirmWindowShown();

    EditorContext m_context;
    KeepScreenOn& m_keepScreenOn;
    WindowManager& m_windowManager;
    std::function<std::optional<QSizeF>()> m_measureCanvas;

    PresentationState m_state;
    bool m_isTogglingUi = false;
    int m_uiToggleGeneration = 0;
    int m_canvasGeneration = 0;
    Scheduler::TaskId m_hintTimer = 0;

    // The window as it was when the presentation began.
    std::optional<bool> m_wasMaximized;
    std::optional<QRect> m_savedBounds;
    bool m_fullscreenApplied = false;
    // The display was covered in one step (see WindowManager::coverScreen).
    bool m_screenCovered = false;
    bool m_covering = false;
    bool m_shutDown = false;
    // The waits of the sequences above, on the page's scheduler.
    ScheduledWaits m_waits;
};
