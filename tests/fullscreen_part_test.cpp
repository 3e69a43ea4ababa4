/*
 * Drives the switch between editing and full-screen presentation against a fake page and a fake
 * window manager. A toggle starts a chain of delayed steps on the page's clock, which the tests
 * move by hand, so they can look at the state before, during and after a switch. The results are
 * read from the window's flags, its recorded requests, the canvas identity and the notices. Both
 * ways of filling the display are run: step by step, and in one request where the window manager
 * can cover.
 */
#include "screens/editor/home_page_fullscreen_part.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/fake_window_manager.h"
#include "support/logged_warnings.h"
#include "ui/bottom_sheet.h"
#include "ui/notices.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEditorPage;
using testsupport::FakeWindowManager;

namespace {

// The order of the members matters: the part is built from host, window and measured, so it is
// declared after them and destroyed before them.
struct Presentation {
    FakeEditorPage host;
    FakeWindowManager window;
    FakeEditorPage::FakeWakeLock& lock = host.wakeLock;
    // Read through the lambda at the time of the call, so a test can change the canvas size
    // between two switches.
    std::optional<QSizeF> measured = QSizeF(1280, 632);
    HomePageFullscreenPart part{host.context(), host.keepOn, window, [this] { return measured; }};

    // Runs every pending step (the switches wait a few hundred ms at most).
    void settle() { host.clock.advance(1000ms); }
};

} // namespace

TEST(FullscreenPart, EnteringAndLeavingRestoresAMaximizedWindowAndRenewsTheCanvas)
{
    Presentation p;
    p.window.maximized = true;
    // Starts with the identity the canvas already has, because the signal reports replacements and
    // would miss the first one.
    QStringList identities{p.part.canvasIdentity()};
    QObject::connect(&p.part, &HomePageFullscreenPart::canvasReplaced,
                     [&] { identities << p.part.canvasIdentity(); });
    testsupport::loadShapes(p.host.doc, {ShapeItem{}});
    p.host.doc.select(0);

    p.part.toggleUiHidden(true);
    EXPECT_TRUE(p.part.isTogglingUi());
    p.part.toggleUiHidden(false); // ignored while switching
    p.settle();
    EXPECT_TRUE(p.part.isUiHidden());
    EXPECT_EQ(p.part.referenceCanvasSize(), QSizeF(1280, 632)) << "the editing canvas, measured before";
    EXPECT_EQ(p.host.doc.selectedIndex(), std::nullopt);
    EXPECT_TRUE(p.window.alwaysOnTop);
    EXPECT_TRUE(p.window.frameless);
    EXPECT_EQ(p.window.windowBounds, p.window.screen);

    p.measured = QSizeF(1920, 1080);
    p.part.toggleUiHidden(false);
    p.settle();
    EXPECT_FALSE(p.part.isUiHidden());
    EXPECT_TRUE(p.window.maximized);
    EXPECT_FALSE(p.window.alwaysOnTop);
    EXPECT_FALSE(p.window.frameless);
    // The identity joins the hidden flag and a running number. Entering replaces the canvas once
    // (1) and leaving replaces it twice (2 and 3), so the number must rise even where the flag
    // stays false.
    EXPECT_EQ(identities, (QStringList{"canvas_false_0", "canvas_true_1", "canvas_false_2", "canvas_false_3"}));
    EXPECT_TRUE(p.host.doc.hasUnsavedChanges());
}

TEST(FullscreenPart, LeavingPutsANormalWindowBackExactly)
{
    // The two ways of covering the display undo themselves differently, yet both must end with the
    // same rectangle and without maximizing a window that was not maximized.
    for (const bool coverInOneStep : {false, true}) {
        Presentation p;
        p.window.canCover = coverInOneStep;
        p.window.windowBounds = QRect(200, 100, 1000, 700);
        p.part.toggleUiHidden(true);
        p.settle();
        p.part.toggleUiHidden(false);
        p.settle();
        EXPECT_FALSE(p.window.maximized);
        EXPECT_EQ(p.window.windowBounds, QRect(200, 100, 1000, 700));
    }
}

TEST(FullscreenPart, EachFailingWindowRequestFallsBackOnItsOwnAndIsLoggedWithItsReason)
{
    Presentation p;
    testsupport::LoggedWarnings warnings;
    // The fake refuses these requests by name while the rest succeed, so one failure must not stop
    // the steps that come after it.
    p.window.failing = {"setFrameless", "setBounds", "isMaximized"};
    p.part.toggleUiHidden(true);
    p.settle();
    EXPECT_TRUE(p.part.isUiHidden());
    EXPECT_TRUE(p.window.titleBarHidden) << "no frameless window: the title bar is hidden instead";
    EXPECT_TRUE(p.window.maximized) << "no bounds: maximized instead";
    EXPECT_TRUE(p.window.requestNames().contains("unmaximize")) << "an unknown state counts as maximized";
    // The fragments are the request, the marker "failed:" and the fake's reason, which for
    // setBounds reads "setBounds failed".
    for (const char* request : {"setFrameless", "setBounds", "isMaximized"})
        EXPECT_TRUE(warnings.any({request, QStringLiteral("failed:"), QString::fromLatin1(request) + " failed"}))
            << request << " not logged with its reason: " << warnings.texts().join('\n').toStdString();

    // Leaving: a failed request is logged, the others still run.
    p.window.failing = {"setTitleBarHidden"};
    // The list of failures was replaced, not extended, so setFrameless and setBounds work again on
    // the way out.
    p.part.toggleUiHidden(false);
    p.settle();
    EXPECT_FALSE(p.part.isUiHidden());
    EXPECT_FALSE(p.window.alwaysOnTop);
    EXPECT_TRUE(warnings.any({"setTitleBarHidden", "setTitleBarHidden failed"}));
}

TEST(FullscreenPart, TheHintShowsForTwoSecondsAndGoesWhenLeaving)
{
    Presentation p;
    p.part.toggleUiHidden(true);
    p.host.clock.advance(400ms);
    ASSERT_TRUE(p.part.isUiHidden());
    EXPECT_TRUE(p.part.showHiddenUiHint());
    // The two seconds run from the moment the interface is hidden, not from the toggle. The hint
    // is still up 2100 ms after the toggle and gone at 2300 ms, which puts its start between 100
    // and 300 ms into the switch.
    p.host.clock.advance(1700ms);
    EXPECT_TRUE(p.part.showHiddenUiHint());
    p.host.clock.advance(200ms);
    EXPECT_FALSE(p.part.showHiddenUiHint());

    // Leaving and entering again: the first timer must not end the new hint early.
    p.part.toggleUiHidden(false);
    p.settle();
    p.part.toggleUiHidden(true);
    p.host.clock.advance(400ms);
    EXPECT_TRUE(p.part.showHiddenUiHint());
    // The clock is not moved before the next check: the hint must go within the call itself, not
    // at the end of the switch.
    p.part.toggleUiHidden(false);
    EXPECT_FALSE(p.part.showHiddenUiHint());
}

TEST(FullscreenPart, KeepScreenOnTogglesTheWakeLockWithNotices)
{
    Presentation p;
    p.part.toggleKeepScreenOn();
    EXPECT_TRUE(p.lock.held);
    EXPECT_TRUE(p.host.keepOn.isOn());
    p.part.toggleKeepScreenOn();
    EXPECT_FALSE(p.lock.held);
    EXPECT_EQ(p.host.notices, (QStringList{"Tela ligada: ativada", "Tela ligada: desativada"}));

    // When the lock fails, the flag stays off, so it tells what took effect rather than what was
    // asked for. The notice ends with the reason of the failure.
    p.lock.failing = true;
    p.part.toggleKeepScreenOn();
    EXPECT_FALSE(p.host.keepOn.isOn());
    EXPECT_EQ(p.host.notices.last(), "Erro ao alternar Tela Ligada: sem serviço");
}

TEST(FullscreenPart, ReferenceFollowsTheCanvasOnlyWhileEditing)
{
    Presentation p;
    p.part.canvasLaidOut(QSizeF(800, 500));
    EXPECT_EQ(p.part.referenceCanvasSize(), QSizeF(800, 500));
    // Agrees with the size laid out above, so 800 by 500 is expected whichever of the two the part
    // reads on entering. The later 1920 by 1080 layout arrives while presenting and must be
    // ignored.
    p.measured = QSizeF(800, 500);
    p.part.toggleUiHidden(true);
    p.settle();
    p.part.canvasLaidOut(QSizeF(1920, 1080));
    EXPECT_EQ(p.part.referenceCanvasSize(), QSizeF(800, 500));
}

TEST(FullscreenPart, WhereThePlatformCanTheDisplayIsCoveredInOneStep)
{
    Presentation p;
    p.window.canCover = true;
    p.window.maximized = true;
    p.part.toggleUiHidden(true);
    // Checked before the clock moves: the cover has to be up before the first delayed step changes
    // the window.
    EXPECT_TRUE(p.part.isCovering()) << "the canvas colour hides the window while it changes";
    p.settle();
    EXPECT_TRUE(p.part.isUiHidden());
    EXPECT_FALSE(p.part.isCovering());
    EXPECT_TRUE(p.window.covered && p.window.alwaysOnTop && p.window.frameless);
    QStringList names = p.window.requestNames();
    EXPECT_FALSE(names.contains("unmaximize") || names.contains("setBounds"))
        << "never drawn at its normal size on the way: " << names.join(' ').toStdString();

    // Forgets the requests made on entering, so the names read below belong to leaving alone.
    p.window.calls.clear();
    p.part.toggleUiHidden(false);
    p.settle();
    EXPECT_FALSE(p.window.covered || p.window.alwaysOnTop || p.window.frameless);
    EXPECT_TRUE(p.window.maximized);
    names = p.window.requestNames();
    EXPECT_FALSE(names.contains("setBounds")) << names.join(' ').toStdString();
}

TEST(FullscreenPart, AWindowTheSystemWithdrewIsShownAgainAfterTheSwitch)
{
    // The false round is the control: a window that stayed on screen must not be asked to show
    // itself again.
    for (const bool withdrawn : {false, true}) {
        Presentation p;
        p.window.canCover = true;
        p.window.answersShown = true;
        p.window.shownOnScreen = !withdrawn;
        p.part.toggleUiHidden(true);
        // Longer than settle(), so that steps following the switch itself have their turn as well.
        p.host.clock.advance(3000ms);
        EXPECT_EQ(p.window.requestNames().contains("reshow"), withdrawn);
        EXPECT_TRUE(p.window.shownOnScreen);
        EXPECT_TRUE(p.window.covered);
        EXPECT_TRUE(p.window.focused);
    }
}

TEST(FullscreenPart, NoNoticeIsDrawnOverTheBackdrop)
{
    Presentation p;
    NoticeHost* notices = NoticeHost::of(&p.host.widget);
    // Puts the notices on the same hand-moved clock as the switch; otherwise their durations would
    // run on another time than advance() does.
    notices->setScheduler(p.host.clock);
    // Builds up a backlog, so entering has to clear waiting notices as well as the one on screen.
    for (int i = 0; i < 8; ++i)
        notices->showNotice("Configuração salva", NoticeDuration::oneSecond);
    p.part.toggleUiHidden(true);
    EXPECT_FALSE(notices->isShowing());
    p.settle();
    notices->showNotice("Configuração salva", NoticeDuration::oneSecond);
    notices->showNotice("Erro ao salvar: disco cheio", NoticeDuration::twoSeconds);
    // Five seconds outlast both notices (one plus two seconds), so a notice that was merely late
    // would have appeared by now.
    p.host.clock.advance(5000ms);
    EXPECT_FALSE(notices->isShowing());
    EXPECT_FALSE(notices->isVisible());

    // The failure is told once the editor is back; the confirmation is not.
    p.part.toggleUiHidden(false);
    // Still silent here, because the switch back has just begun; the kept failure has to wait
    // until it is over.
    EXPECT_FALSE(notices->isShowing());
    p.settle();
    EXPECT_EQ(notices->currentText(), "Erro ao salvar: disco cheio");
}

TEST(FullscreenPart, SheetsCloseBeforePresentingAndAnOpenQuestionKeepsTheEditor)
{
    Presentation p;
    p.host.widget.resize(800, 600);
    auto* sheet = new BottomSheet(&p.host.widget, new QWidget);
    sheet->open();
    // A menu that only its close button closes, whose choices took effect.
    auto* menu = new BottomSheet(&p.host.widget, new QWidget, {.dismissOnTapOutside = false});
    // This mark is what lets the switch close a sheet that an outside tap does not dismiss. The
    // question further down has the same options without the mark.
    menu->setClosesWithoutLoss(true);
    menu->open();
    p.part.toggleUiHidden(true);
    // Both sheets must be finished by the call itself, before any time passes.
    EXPECT_TRUE(sheet->isFinished());
    EXPECT_TRUE(menu->isFinished());
    p.settle();
    EXPECT_TRUE(p.part.isUiHidden());
    p.part.toggleUiHidden(false);
    p.settle();

    auto* question = new BottomSheet(&p.host.widget, new QWidget, {.dismissOnTapOutside = false});
    question->open();
    // Drops earlier notices, so the list compared below holds just the refusal.
    p.host.notices.clear();
    p.part.toggleUiHidden(true);
    p.settle();
    EXPECT_FALSE(p.part.isUiHidden());
    EXPECT_FALSE(question->isFinished());
    EXPECT_EQ(p.host.notices, QStringList{"Responda à janela aberta antes de mostrar a tela inteira"});
    question->dismiss();
}

// The page closing in the middle of a switch: nothing of it runs later, and
// no step is left waiting with the scheduler.
TEST(FullscreenPart, ShuttingDownForgetsEveryPendingStep)
{
    for (const bool coverInOneStep : {false, true}) {
        for (const bool entering : {true, false}) {
            // With both ways of covering and both directions this makes 2 x 2 x 4 = 16 runs, each
            // cut off at a different point of the switch.
            for (const std::chrono::milliseconds at : {0ms, 50ms, 120ms, 170ms}) {
                SCOPED_TRACE(QStringLiteral("cover %1, entering %2, at %3 ms")
                                 .arg(coverInOneStep)
                                 .arg(entering)
                                 .arg(at.count())
                                 .toStdString());
                Presentation p;
                p.window.canCover = coverInOneStep;
                if (!entering) {
                    p.part.toggleUiHidden(true);
                    // To test leaving, the part must first be fully presenting. Three seconds also
                    // outlast the two-second hint, so its timer is not among the tasks pending
                    // when the switch back starts.
                    p.host.clock.advance(3000ms);
                }
                p.part.toggleUiHidden(entering);
                p.host.clock.advance(at);
                // Guards the test itself: if the switch were already over at this moment, the
                // checks below would prove nothing.
                ASSERT_TRUE(p.part.isTogglingUi());
                // Copies taken before the shutdown; any later request or new canvas would show up
                // as a difference.
                const QStringList calls = p.window.calls;
                const QString identity = p.part.canvasIdentity();
                int changes = 0;
                QObject::connect(&p.part, &HomePageFullscreenPart::changed, [&] { ++changes; });
                p.part.shutdown();
                EXPECT_EQ(p.host.clock.pendingTasks(), 0);
                // An empty queue is not taken as proof alone: time moves on past the whole switch,
                // and nothing may change.
                p.host.clock.advance(3000ms);
                EXPECT_EQ(p.window.calls, calls);
                EXPECT_EQ(p.part.canvasIdentity(), identity);
                EXPECT_EQ(changes, 0);
            }
        }
    }
}
