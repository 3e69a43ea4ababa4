#include "screens/editor/home_page_fullscreen_part.h"

#include "editor/editing_document.h"
#include "screens/editor/editor_context.h"
#include "services/keep_screen_on.h"
#include "services/shell_log.h"
#include "services/window_manager.h"
#include "ui/modal_overlay.h"
#include "ui/notices.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <utility>

using namespace std::chrono_literals;

namespace {

const QString kKeepScreenOnNotice = QStringLiteral("Tela ligada: ativada");
const QString kKeepScreenOffNotice = QStringLiteral("Tela ligada: desativada");
const QString kKeepScreenOnError = QStringLiteral("Erro ao alternar Tela Ligada: ");
const QString kAnswerFirst = QStringLiteral("Responda à janela aberta antes de mostrar a tela inteira");

QSizeF atLeastOne(QSizeF size)
{
    return {std::max(size.width(), 1.0), std::max(size.height(), 1.0)};
}

} // namespace

HomePageFullscreenPart::HomePageFullscreenPart(const EditorContext& context, KeepScreenOn& keepScreenOn,
                                               WindowManager& windowManager,
                                               std::function<std::optional<QSizeF>()> measureCanvas,
                                               QObject* parent)
    : QObject(parent), m_context(context), m_keepScreenOn(keepScreenOn), m_windowManager(windowManager),
      m_measureCanvas(std::move(measureCanvas)), m_waits(context.scheduler())
{
}

HomePageFullscreenPart::~HomePageFullscreenPart()
{
    // The sequences still waiting end here, before the part goes.
    m_waits.cancelAll();
}

QString HomePageFullscreenPart::canvasIdentity() const
{
    return QStringLiteral("canvas_%1_%2")
        .arg(m_state.uiHidden ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_canvasGeneration);
}

void HomePageFullscreenPart::after(std::chrono::milliseconds delay, std::function<void()> step)
{
    m_context.scheduler().schedule(delay, this, [this, step = std::move(step)] {
        if (!m_shutDown)
            step();
    });
}

void HomePageFullscreenPart::setReference(std::optional<QSizeF> measured)
{
    if (measured)
        m_state.referenceCanvasSize = atLeastOne(*measured);
}

void HomePageFullscreenPart::canvasLaidOut(QSizeF size)
{
    if (m_state.uiHidden || m_isTogglingUi || m_shutDown)
        return;
    if (m_state.referenceCanvasSize && *m_state.referenceCanvasSize == size)
        return;
    m_state.referenceCanvasSize = size;
    Q_EMIT changed();
}

bool HomePageFullscreenPart::clearModalSurfaces()
{
    QWidget* page = m_context.pageWidget();
    if (!page)
        return true;
    QList<ModalOverlay*> open;
    for (ModalOverlay* overlay :
         page->window()->findChildren<ModalOverlay*>(QString(), Qt::FindDirectChildrenOnly))
        if (!overlay->isFinished())
            open << overlay;
    for (ModalOverlay* overlay : open) {
        if (!overlay->closesWithoutLoss()) {
            m_context.showNotice(kAnswerFirst, NoticeDuration::twoSeconds);
            return false;
        }
    }
    for (ModalOverlay* overlay : open)
        overlay->dismiss();
    return true;
}

void HomePageFullscreenPart::setNoticesSuppressed(bool suppressed)
{
    if (QWidget* page = m_context.pageWidget())
        NoticeHost::of(page)->setSuppressed(suppressed);
}

void HomePageFullscreenPart::toggleUiHidden(bool hide)
{
    if (m_isTogglingUi || !m_context.isPageOpen() || m_shutDown)
        return;
    // Nothing but the backdrop may be presented: whatever may be closed is
    // closed first, and a question waiting for its answer keeps the editor.
    if (hide && !m_state.uiHidden && !clearModalSurfaces())
        return;
    m_isTogglingUi = true;
    const int generation = ++m_uiToggleGeneration;
    const std::optional<QSizeF> measured = m_measureCanvas();

    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (m_hintTimer) {
        m_context.scheduler().cancel(m_hintTimer);
        m_hintTimer = 0;
    }
    if (QWidget* page = m_context.pageWidget()) {
        NoticeHost* notices = NoticeHost::of(page);
        notices->removeCurrent();
        if (hide)
            notices->setSuppressed(true);
    }
    if (m_context.document().selectedIndex())
        m_context.document().select(std::nullopt);

    if (hide && !m_state.uiHidden) {
        m_covering = true;
        if (measured) {
            setReference(measured);
            m_state.hintShown = false;
        } else if (m_state.hintShown) {
            m_state.hintShown = false;
        }
        // The page draws the cover now, before the window changes.
        Q_EMIT changed();
        enterPresentation(generation);
    } else if (!hide && m_state.uiHidden) {
        if (m_state.hintShown) {
            m_state.hintShown = false;
            Q_EMIT changed();
        }
        leavePresentation(generation);
    } else {
        m_state.uiHidden = hide;
        m_state.hintShown = false;
        Q_EMIT changed();
        finishToggle(generation);
    }
}

// Each wait gives false once the part shuts down: the sequence then stops
// where it is, and nothing after it runs. (A co_await is never written in
// a condition: GCC 12 miscompiles that and resumes a freed frame.)
QCoro::Task<bool> HomePageFullscreenPart::settle(std::chrono::milliseconds delay)
{
    bool going = true; // false once the part shuts down
    // The frame being drawn finishes, `delay` passes, then the next frame
    // may be drawn before going on.
    going = co_await m_waits.sleep(delay);
    if (!going)
        co_return false;
    co_return co_await m_waits.sleep(0ms);
}

QCoro::Task<> HomePageFullscreenPart::enterPresentation(int generation)
{
    bool going = true; // false once the part shuts down
    if (m_windowManager.canCoverScreen()) {
        // Covered in one step: the window changes at once, under the cover,
        // and its decorations never show around the canvas colour.
        going = co_await coverWindow();
        if (!going)
            co_return;
        if (!m_context.isPageOpen()) {
            m_isTogglingUi = false;
            co_return;
        }
        going = co_await settle(45ms);
        if (!going)
            co_return;
    } else {
        going = co_await settle(45ms);
        if (!going)
            co_return;
        going = co_await coverWindow();
        if (!going)
            co_return;
        if (!m_context.isPageOpen()) {
            m_isTogglingUi = false;
            co_return;
        }
    }
    going = co_await settle(130ms);
    if (!going)
        co_return;
    ++m_canvasGeneration;
    m_state.uiHidden = true;
    m_state.hintShown = false;
    Q_EMIT canvasReplaced();
    Q_EMIT changed();
    finishToggle(generation);
}

QCoro::Task<> HomePageFullscreenPart::leavePresentation(int generation)
{
    bool going = true; // false once the part shuts down
    going = co_await uncoverWindow();
    if (!going)
        co_return;
    if (!m_context.isPageOpen()) {
        m_isTogglingUi = false;
        co_return;
    }
    going = co_await settle(150ms);
    if (!going)
        co_return;
    ++m_canvasGeneration;
    m_state.uiHidden = false;
    m_state.hintShown = false;
    Q_EMIT canvasReplaced();
    Q_EMIT changed();
    going = co_await settle(80ms);
    if (!going)
        co_return;
    const std::optional<QSizeF> again = m_measureCanvas();
    if (m_context.isPageOpen() && again) {
        setReference(again);
        ++m_canvasGeneration;
        Q_EMIT canvasReplaced();
        Q_EMIT changed();
    }
    finishToggle(generation);
}

void HomePageFullscreenPart::finishToggle(int generation)
{
    if (!m_context.isPageOpen()) {
        m_isTogglingUi = false;
        return;
    }
    if (m_covering) {
        after(kCoverLinger, [this] {
            if (m_covering) {
                m_covering = false;
                Q_EMIT changed();
            }
        });
    }
    if (!m_state.uiHidden)
        setNoticesSuppressed(false);
    if (m_fullscreenApplied || !m_state.uiHidden)
        confirmWindowShown();
    if (m_state.uiHidden) {
        m_state.hintShown = true;
        Q_EMIT changed();
        m_hintTimer = m_context.scheduler().schedule(kHintDuration, this, [this, generation] {
            m_hintTimer = 0;
            if (!m_context.isPageOpen() || m_shutDown)
                return;
            if (m_uiToggleGeneration == generation && m_state.uiHidden) {
                if (m_state.hintShown) {
                    m_state.hintShown = false;
                    Q_EMIT changed();
                }
            }
        });
    } else if (m_state.hintShown) {
        m_state.hintShown = false;
        Q_EMIT changed();
    }
    m_context.document().noteOutsideEdit(OutsideEdit::presentationToggled);
    m_isTogglingUi = false;
    qCInfo(lcShell) << (m_state.uiHidden ? "presentation entered" : "presentation left");
}

// Every window request below is one the presentation can do without: a
// failure is logged with its reason and the nearest arrangement stays.
QCoro::Task<bool> HomePageFullscreenPart::coverWindow()
{
    bool going = true; // false once the part shuts down
    WindowManager& wm = m_windowManager;
    const Result<bool> maximized = wm.isMaximized();
    // Not known: taken for maximized, the usual state of the editor.
    const bool wasMaximized = logWindowFailure(maximized, "isMaximized") ? maximized.value() : true;
    m_wasMaximized = wasMaximized;
    m_savedBounds.reset();
    if (const Result<QRect> bounds = wm.bounds(); logWindowFailure(bounds, "bounds"))
        m_savedBounds = bounds.value();

    m_screenCovered = false;
    if (wm.canCoverScreen()) {
        // Where the platform covers the display in one step, the window
        // keeps its maximized place underneath and is never seen at its
        // normal size on the way; its decorations go once it covers.
        m_screenCovered = logWindowFailure(wm.coverScreen(), "coverScreen");
        decorateForPresentation();
        if (!m_screenCovered)
            logWindowFailure(wm.maximize(), "maximize");
    } else {
        if (wasMaximized && logWindowFailure(wm.unmaximize(), "unmaximize")) {
            going = co_await m_waits.sleep(60ms);
            if (!going)
                co_return false;
        }
        decorateForPresentation();
        going = co_await m_waits.sleep(40ms);
        if (!going)
            co_return false;
        const Result<QRect> screen = wm.screenGeometry();
        bool placed = false;
        if (logWindowFailure(screen, "screenGeometry")) {
            QRect area = screen.value();
            area.setWidth(std::max(area.width(), 1));
            area.setHeight(std::max(area.height(), 1));
            placed = logWindowFailure(wm.setBounds(area), "setBounds");
        }
        if (!placed)
            logWindowFailure(wm.maximize(), "maximize");
    }
    logWindowFailure(wm.show(), "show");
    logWindowFailure(wm.focus(), "focus");
    m_fullscreenApplied = true;
    co_return true;
}

void HomePageFullscreenPart::decorateForPresentation()
{
    WindowManager& wm = m_windowManager;
    logWindowFailure(wm.setAlwaysOnTop(true), "setAlwaysOnTop");
    if (!logWindowFailure(wm.setFrameless(true), "setFrameless"))
        logWindowFailure(wm.setTitleBarHidden(true), "setTitleBarHidden");
}

QCoro::Task<bool> HomePageFullscreenPart::uncoverWindow()
{
    bool going = true; // false once the part shuts down
    if (!m_fullscreenApplied)
        co_return true;
    WindowManager& wm = m_windowManager;
    logWindowFailure(wm.setAlwaysOnTop(false), "setAlwaysOnTop");
    logWindowFailure(wm.setTitleBarHidden(false), "setTitleBarHidden");
    if (m_screenCovered)
        logWindowFailure(wm.uncoverScreen(), "uncoverScreen");
    going = co_await m_waits.sleep(100ms);
    if (!going)
        co_return false;
    const bool wasMaximized = m_wasMaximized.value_or(false);
    // Back where the window was. Covered in one step, the maximized state
    // never ended; otherwise the normal place comes first, so that leaving
    // the maximized state later also lands there.
    if (m_savedBounds && !m_savedBounds->isEmpty() && !(m_screenCovered && wasMaximized))
        logWindowFailure(wm.setBounds(*m_savedBounds), "setBounds");
    if (wasMaximized)
        logWindowFailure(wm.maximize(), "maximize");
    logWindowFailure(wm.show(), "show");
    logWindowFailure(wm.focus(), "focus");
    m_fullscreenApplied = false;
    m_screenCovered = false;
    m_wasMaximized.reset();
    m_savedBounds.reset();
    co_return true;
}

QCoro::Task<> HomePageFullscreenPart::confirmWindowShown()
{
    bool going = true; // false once the part shuts down
    WindowManager& wm = m_windowManager;
    for (std::chrono::milliseconds waited = 0ms;; waited += kShownPoll) {
        const Result<bool> shown = wm.isShownOnScreen();
        if (!logWindowFailure(shown, "isShownOnScreen") || shown.value())
            co_return; // on the screen, or the platform cannot tell
        if (waited >= kShownDeadline)
            break;
        going = co_await m_waits.sleep(kShownPoll);
        if (!going)
            co_return;
    }
    // The window system has withdrawn the window: show it again, arranged
    // as the current mode wants it.
    qCWarning(lcShell) << "the window system withdrew the window; showing it again";
    logWindowFailure(wm.reshow(), "reshow");
    if (m_state.uiHidden) {
        logWindowFailure(wm.setAlwaysOnTop(true), "setAlwaysOnTop");
        if (m_screenCovered)
            logWindowFailure(wm.coverScreen(), "coverScreen");
    } else if (m_wasMaximized.value_or(false)) {
        logWindowFailure(wm.maximize(), "maximize");
    }
    logWindowFailure(wm.focus(), "focus");
}

void HomePageFullscreenPart::toggleKeepScreenOn()
{
    KeepScreenOn& keepScreenOn = m_keepScreenOn;
    const bool wanted = !keepScreenOn.isOn();
    if (const Status set = keepScreenOn.set(wanted); !set.ok()) {
        m_context.showNotice(kKeepScreenOnError + set.error(), NoticeDuration::twoSeconds);
        return;
    }
    m_context.showNotice(wanted ? kKeepScreenOnNotice : kKeepScreenOffNotice, NoticeDuration::oneSecond);
    m_context.document().noteOutsideEdit(OutsideEdit::keepScreenOnToggled);
}

void HomePageFullscreenPart::shutdown()
{
    m_shutDown = true;
    m_waits.cancelAll();
    if (m_hintTimer) {
        m_context.scheduler().cancel(m_hintTimer);
        m_hintTimer = 0;
    }
}
