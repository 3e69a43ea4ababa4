/*
 * Switches the page between editing and a fullscreen view with the UI hidden, as a chain of
 * delayed steps. toggleUiHidden() measures the canvas, has applyWindowsFullscreen() change the
 * window, then swaps the canvas and ends in finishToggle(). m_isTogglingUi is set throughout and
 * blocks a second toggle, so each path that ends the chain on an open or closed page has to clear
 * it. Window requests may throw, and their failures are absorbed to keep the chain going. The
 * screen wake lock is toggled here as well, independently of the chain.
 */
#include "screens/home_page_fullscreen_part.h"

#include "core/editing_document.h"
#include "screens/home_page_host.h"
#include "services/wake_lock.h"
#include "services/window_manager.h"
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

// Swallows whatever the request throws and reports nothing back. A caller that needs the outcome
// sets a flag inside the request after the call, as the unmaximize step does.
template <typename F> void attempt(F&& request)
{
    try {
        request();
    } catch (...) {
    }
}

QSizeF atLeastOne(QSizeF size)
{
    return {std::max(size.width(), 1.0), std::max(size.height(), 1.0)};
}

} // namespace

HomePageFullscreenPart::HomePageFullscreenPart(HomePageHost& host, WindowManager& windowManager,
                                               WakeLock& wakeLock,
                                               std::function<std::optional<QSizeF>()> measureCanvas,
                                               QObject* parent)
    : QObject(parent), m_host(host), m_windowManager(windowManager), m_wakeLock(wakeLock),
      m_measureCanvas(std::move(measureCanvas))
{
}

QString HomePageFullscreenPart::canvasIdentity() const
{
    // Both the UI state and the generation are part of the name: hidden at generation 3 gives
    // "canvas_true_3", and each canvas replacement gives a new one.
    return QStringLiteral("canvas_%1_%2")
        .arg(m_isUiHidden ? QStringLiteral("true") : QStringLiteral("false"))
        .arg(m_canvasGeneration);
}

void HomePageFullscreenPart::after(std::chrono::milliseconds delay, std::function<void()> step)
{
    // Even a delay of 0 goes through the scheduler and does not run the step within this call.
    // After shutdown() a waiting step is dropped, and with it the rest of its chain.
    m_host.scheduler().schedule(delay, this, [this, step = std::move(step)] {
        if (!m_shutDown)
            step();
    });
}

// Lets the frame being drawn finish, waits `delay`, then lets the next one
// be drawn before going on.
void HomePageFullscreenPart::settle(std::chrono::milliseconds delay, std::function<void()> step)
{
    after(delay, [this, step = std::move(step)] { after(0ms, step); });
}

void HomePageFullscreenPart::setReference(std::optional<QSizeF> measured)
{
    // A failed measurement keeps the last known reference; a measured 0 x 600 is stored as 1 x
    // 600.
    if (measured)
        m_referenceCanvasSize = atLeastOne(*measured);
}

void HomePageFullscreenPart::canvasLaidOut(QSizeF size)
{
    // Sizes reported while the UI is hidden or changing are not those of the editing canvas;
    // taking them would shift what the stored marker coordinates refer to.
    if (m_isUiHidden || m_isTogglingUi || m_shutDown)
        return;
    if (m_referenceCanvasSize && *m_referenceCanvasSize == size)
        return;
    m_referenceCanvasSize = size;
    Q_EMIT changed();
}

void HomePageFullscreenPart::toggleUiHidden(bool hide)
{
    if (m_isTogglingUi || !m_host.isPageOpen() || m_shutDown)
        return;
    m_isTogglingUi = true;
    const int generation = ++m_uiToggleGeneration;
    // Taken before anything changes, while the canvas still has its editing size. Only the hiding
    // branch uses it; showing the UI measures again at the end.
    const std::optional<QSizeF> measured = m_measureCanvas();

    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    if (m_hintTimer) {
        // A hint timer left from the previous toggle could otherwise fire during this one.
        m_host.scheduler().cancel(m_hintTimer);
        m_hintTimer = 0;
    }
    if (QWidget* page = m_host.pageWidget())
        NoticeHost::of(page)->removeCurrent();
    if (m_host.document().selectedIndex())
        m_host.document().setSelectedIndex(std::nullopt);

    if (hide && !m_isUiHidden) {
        if (measured) {
            setReference(measured);
            m_showHiddenUiHint = false;
            Q_EMIT changed();
        } else if (m_showHiddenUiHint) {
            m_showHiddenUiHint = false;
            Q_EMIT changed();
        }
        // Entering from a maximized window waits at least 45 + 60 + 40 + 130 = 275 ms before the
        // canvas is replaced; without the unmaximize step it is 215.
        settle(45ms, [this, generation] {
            applyWindowsFullscreen(true, [this, generation] {
                if (!m_host.isPageOpen()) {
                    // finishToggle() is not reached on this path, so the flag is released here.
                    m_isTogglingUi = false;
                    return;
                }
                settle(130ms, [this, generation] {
                    // Generation and state change before the signals, so listeners that ask for
                    // canvasIdentity() already get the new name.
                    ++m_canvasGeneration;
                    m_isUiHidden = true;
                    m_showHiddenUiHint = false;
                    Q_EMIT canvasReplaced();
                    Q_EMIT changed();
                    finishToggle(generation);
                });
            });
        });
    } else if (!hide && m_isUiHidden) {
        if (m_showHiddenUiHint) {
            m_showHiddenUiHint = false;
            Q_EMIT changed();
        }
        // The window goes back first and the UI returns after it, so the canvas is laid out in the
        // restored window.
        applyWindowsFullscreen(false, [this, generation] {
            if (!m_host.isPageOpen()) {
                m_isTogglingUi = false;
                return;
            }
            settle(150ms, [this, generation] {
                ++m_canvasGeneration;
                m_isUiHidden = false;
                m_showHiddenUiHint = false;
                Q_EMIT canvasReplaced();
                Q_EMIT changed();
                // The canvas gets time to settle in the restored window before it is measured. If
                // that succeeds, the reference is renewed and the canvas replaced a second time;
                // otherwise the earlier reference stays.
                settle(80ms, [this, generation] {
                    const std::optional<QSizeF> again = m_measureCanvas();
                    if (m_host.isPageOpen() && again) {
                        setReference(again);
                        ++m_canvasGeneration;
                        Q_EMIT canvasReplaced();
                        Q_EMIT changed();
                    }
                    finishToggle(generation);
                });
            });
        });
    } else {
        // The UI is already in the wanted state, so neither window nor canvas changes. Asking to
        // hide it again still shows the hint anew and restarts its time.
        m_isUiHidden = hide;
        m_showHiddenUiHint = false;
        Q_EMIT changed();
        finishToggle(generation);
    }
}

void HomePageFullscreenPart::finishToggle(int generation)
{
    if (!m_host.isPageOpen()) {
        m_isTogglingUi = false;
        return;
    }
    if (m_isUiHidden) {
        m_showHiddenUiHint = true;
        Q_EMIT changed();
        m_hintTimer = m_host.scheduler().schedule(kHintDuration, this, [this, generation] {
            m_hintTimer = 0;
            if (!m_host.isPageOpen() || m_shutDown)
                return;
            // The generation ties the timer to the toggle that started it, so it cannot take away
            // the hint of a later one.
            if (m_uiToggleGeneration == generation && m_isUiHidden) {
                if (m_showHiddenUiHint) {
                    m_showHiddenUiHint = false;
                    Q_EMIT changed();
                }
            }
        });
    } else if (m_showHiddenUiHint) {
        m_showHiddenUiHint = false;
        Q_EMIT changed();
    }
    m_host.document().markChanged();
    // Cleared last, so a toggle requested by a listener of the signals above is still refused.
    m_isTogglingUi = false;
}

void HomePageFullscreenPart::applyWindowsFullscreen(bool enter, std::function<void()> done)
{
    WindowManager& wm = m_windowManager;
    if (enter) {
        // If the state cannot be read, the window is taken as maximized, so the unmaximize request
        // is tried rather than left out.
        bool wasMaximized = true;
        attempt([&] { wasMaximized = wm.isMaximized(); });
        m_wasMaximized = wasMaximized;
        m_savedBounds.reset();
        attempt([&] { m_savedBounds = wm.bounds(); });

        // Shared by both ways in: run 60 ms after a successful unmaximize, or at once when there
        // was nothing to undo or the request failed.
        auto rest = [this, done] {
            WindowManager& wm = m_windowManager;
            attempt([&] { wm.setAlwaysOnTop(true); });
            try {
                wm.setFrameless(true);
            } catch (...) {
                // Falls back to hiding the title bar when the window cannot be made frameless.
                attempt([&] { wm.setTitleBarHidden(true); });
            }
            after(40ms, [this, done] {
                WindowManager& wm = m_windowManager;
                try {
                    QRect screen = wm.screenGeometry();
                    screen.setWidth(std::max(screen.width(), 1));
                    screen.setHeight(std::max(screen.height(), 1));
                    wm.setBounds(screen);
                } catch (...) {
                    // If the screen's geometry cannot be read or set, maximizing is the nearest
                    // substitute.
                    attempt([&] { wm.maximize(); });
                }
                attempt([&] { wm.show(); });
                attempt([&] { wm.focus(); });
                // Set even if single requests failed, so that leaving still undoes whatever did
                // take effect.
                m_fullscreenApplied = true;
                done();
            });
        };
        if (wasMaximized) {
            bool unmaximized = false;
            attempt([&] {
                wm.unmaximize();
                unmaximized = true;
            });
            if (unmaximized) {
                after(60ms, rest);
                return;
            }
        }
        rest();
        return;
    }

    // Nothing to undo, so the caller goes on within the same call, without the 100 ms wait.
    if (!m_fullscreenApplied) {
        done();
        return;
    }
    attempt([&] { wm.setAlwaysOnTop(false); });
    attempt([&] { wm.setTitleBarHidden(false); });
    after(100ms, [this, done] {
        WindowManager& wm = m_windowManager;
        // Back where the window was: its normal place first, so that leaving
        // the maximized state later also lands there.
        if (m_savedBounds && !m_savedBounds->isEmpty())
            attempt([&] { wm.setBounds(*m_savedBounds); });
        if (m_wasMaximized.value_or(false))
            attempt([&] { wm.maximize(); });
        // Changing the window's decorations may have unmapped it.
        attempt([&] { wm.show(); });
        attempt([&] { wm.focus(); });
        // Forgetting the saved state keeps a later call from moving the window back a second time.
        m_fullscreenApplied = false;
        m_wasMaximized.reset();
        m_savedBounds.reset();
        done();
    });
}

void HomePageFullscreenPart::toggleKeepScreenOn()
{
    EditingDocument& document = m_host.document();
    const bool wanted = !document.keepScreenOn();
    // The lock is changed before the document: on an error the stored setting stays as it was and
    // only the notice appears.
    const std::optional<QString> error = wanted ? m_wakeLock.acquire() : m_wakeLock.release();
    if (error) {
        m_host.showNotice(kKeepScreenOnError + *error, NoticeDuration::twoSeconds);
        return;
    }
    document.setKeepScreenOn(wanted);
    m_host.showNotice(wanted ? kKeepScreenOnNotice : kKeepScreenOffNotice, NoticeDuration::oneSecond);
    document.markChanged();
}

void HomePageFullscreenPart::shutdown()
{
    // Stops the steps queued through after(). The hint timer is scheduled directly and is
    // therefore cancelled by hand.
    m_shutDown = true;
    if (m_hintTimer) {
        m_host.scheduler().cancel(m_hintTimer);
        m_hintTimer = 0;
    }
}
