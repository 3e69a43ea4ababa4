/*
 * Tests the Qt window manager on real widgets, then the defaults of the abstract interface and the
 * recording fake. The tests with a live window place and show it, wait until it is shown, make
 * requests, and compare the manager's answers with the widget's own flags, state or events. The
 * wait comes first because showing may finish only once events are processed. Interface errors are
 * compared word for word, so changing a message means changing it here too.
 */
#include "services/window_manager.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

using testsupport::waitUntil;

namespace {

// The value of a request that must work here.
template <typename T> T answer(const Result<T>& result)
{
    // A failed request is reported here and the test goes on with T{}. EXPECT_FALSE(answer(...))
    // therefore cannot pass unnoticed on the false that stands for an error.
    EXPECT_TRUE(result.ok()) << result.error().toStdString();
    return result.ok() ? result.value() : T{};
}

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    // `count` belongs to the caller and must outlive the counter; the tests declare it first, so
    // it is destroyed later.
    EventCounter(QObject* watched, QEvent::Type type, int* count) : m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++*m_count;
        // False passes the event on, so counting does not change how the widget behaves.
        return false;
    }

private:
    QEvent::Type m_type;
    int* m_count;
};

} // namespace

TEST(QtWindowManager, FlagChangesKeepTheWindowShownAndInPlace)
{
    QWidget window;
    QtWindowManager manager(&window);
    manager.setBounds(QRect(200, 100, 500, 300));
    manager.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    // pos() includes the window frame. Removing the frame may shift the inner area, so later
    // checks compare this corner and the inner size, not the inner corner.
    const QPoint framePosition = window.pos();
    EXPECT_EQ(answer(manager.bounds()), QRect(200, 100, 500, 300));

    manager.setAlwaysOnTop(true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    manager.setFrameless(true);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), framePosition);
    EXPECT_EQ(answer(manager.bounds()).size(), QSize(500, 300));

    manager.setAlwaysOnTop(false);
    // Showing the title bar must also end the frameless state: setFrameless(false) is never
    // called, yet the frameless flag is expected to be gone.
    manager.setTitleBarHidden(false);
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::CustomizeWindowHint));
    EXPECT_TRUE(window.isVisible());
    // A hidden title bar shows as the customize hint without the title hint, so both flags are
    // checked.
    manager.setTitleBarHidden(true);
    EXPECT_TRUE(window.windowFlags() & Qt::CustomizeWindowHint);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowTitleHint);
    EXPECT_TRUE(window.isVisible());
}

// A window that is hidden and shown again to change its decorations can be
// lost by the window system between the two; the live window is told instead.
TEST(QtWindowManager, FlagChangesNeverHideOrRecreateTheWindow)
{
    QWidget window;
    QtWindowManager manager(&window);
    manager.setBounds(QRect(200, 100, 500, 300));
    manager.show();
    ASSERT_TRUE(waitUntil([&] { return answer(manager.isShownOnScreen()); }));
    // QWidget::setWindowFlags() hides the widget and can replace its native window. An unchanged
    // id and no Hide events show that the flags were changed without that.
    const WId native = window.winId();
    int hides = 0;
    EventCounter counter(&window, QEvent::Hide, &hides);

    manager.setAlwaysOnTop(true);
    manager.setFrameless(true);
    manager.setTitleBarHidden(false);
    manager.setAlwaysOnTop(false);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(window.winId(), native);
    // The widget and its live native window must agree on the flags, or a change would have
    // reached only one of them.
    EXPECT_EQ(window.windowHandle()->flags(), window.windowFlags());
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
    EXPECT_TRUE(answer(manager.isShownOnScreen()));
}

TEST(QtWindowManager, CoveringTheScreenKeepsTheMaximizedStateToComeBackTo)
{
    QWidget window;
    QtWindowManager manager(&window);
    ASSERT_TRUE(manager.canCoverScreen());
    manager.setBounds(QRect(200, 100, 500, 300));
    manager.show();
    manager.maximize();
    ASSERT_TRUE(waitUntil([&] { return answer(manager.isShownOnScreen()); }));

    manager.coverScreen();
    // Full screen is added to the maximized state rather than replacing it, so isMaximized() stays
    // true both while covered and afterwards.
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(answer(manager.isMaximized()));
    // The new size may arrive after the state has changed, so it is waited for.
    ASSERT_TRUE(waitUntil([&] { return window.geometry() == answer(manager.screenGeometry()); }));
    manager.uncoverScreen();
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(answer(manager.isMaximized()));

    // Shown anew even when the toolkit counts the window as shown.
    int shows = 0;
    // Installed after the first show(), so only the Show event caused by reshow() is counted.
    EventCounter counter(&window, QEvent::Show, &shows);
    manager.reshow();
    EXPECT_EQ(shows, 1);
    EXPECT_TRUE(window.isVisible());
}

TEST(QtWindowManager, MaximizeKeepsTheNormalBoundsAndSetBoundsLeavesIt)
{
    QWidget window;
    QtWindowManager manager(&window);
    manager.setBounds(QRect(200, 100, 500, 300));
    manager.show();
    ASSERT_TRUE(waitUntil([&] { return window.isVisible(); }));
    manager.maximize();
    EXPECT_TRUE(answer(manager.isMaximized()));
    // While maximized, bounds() still gives the rectangle to return to, not the enlarged one.
    EXPECT_EQ(answer(manager.bounds()), QRect(200, 100, 500, 300));
    manager.unmaximize();
    EXPECT_FALSE(answer(manager.isMaximized()));
    manager.maximize();
    // Called while maximized: it must leave that state and apply the new rectangle in one request.
    manager.setBounds(QRect(0, 0, 640, 480));
    EXPECT_FALSE(answer(manager.isMaximized()));
    EXPECT_EQ(answer(manager.bounds()), QRect(0, 0, 640, 480));
    // A width of 0 makes the rectangle empty. It is refused, and the 640x480 bounds set before
    // stay in force.
    const Status empty = manager.setBounds(QRect(0, 0, 0, 10));
    EXPECT_FALSE(empty.ok());
    EXPECT_EQ(empty.error(), QStringLiteral("retângulo da janela vazio"));
    EXPECT_EQ(answer(manager.bounds()), QRect(0, 0, 640, 480));
    EXPECT_EQ(answer(manager.screenGeometry()), window.screen()->geometry());
}

TEST(QtWindowManager, AClosedWindowAnswersNoOrFailsWithTheReason)
{
    auto window = std::make_unique<QWidget>();
    QtWindowManager manager(window.get());
    // The widget is destroyed while the manager still refers to it. Yes-or-no questions then
    // succeed with false, while bounds() and the requests below fail with the reason.
    window.reset();
    EXPECT_FALSE(answer(manager.isMaximized()));
    EXPECT_FALSE(answer(manager.isMinimized()));
    EXPECT_FALSE(answer(manager.isShownOnScreen()));
    const QString closed = QStringLiteral("a janela foi fechada");
    EXPECT_EQ(manager.bounds().error(), closed);
    // The whole list is built before the loop starts, so every request is made even if an earlier
    // one is answered wrongly.
    for (const Status& status :
         {manager.show(), manager.focus(), manager.maximize(), manager.setFrameless(true),
          manager.setBounds(QRect(0, 0, 10, 10)), manager.coverScreen(), manager.reshow()}) {
        EXPECT_FALSE(status.ok());
        EXPECT_EQ(status.error(), closed);
    }
    // With no window to take a screen from, the primary screen is the answer.
    EXPECT_EQ(answer(manager.screenGeometry()), QGuiApplication::primaryScreen()->geometry());
}

// The requests a platform may lack fail with their name as the reason.
TEST(WindowManager, RequestsThePlatformLacksFailWithTheirName)
{
    // Implements just five requests; the others called below run the base class's defaults.
    struct Minimal : WindowManager {
        Result<bool> isMinimized() override { return Result<bool>::success(false); }
        Status restore() override { return Status::success(); }
        Status show() override { return Status::success(); }
        Status focus() override { return Status::success(); }
        Status maximize() override { return Status::success(); }
    } minimal;
    EXPECT_EQ(minimal.setFrameless(true).error(), QStringLiteral("pedido de janela não suportado: setFrameless"));
    EXPECT_EQ(minimal.isShownOnScreen().error(),
              QStringLiteral("pedido de janela não suportado: isShownOnScreen"));
    EXPECT_FALSE(minimal.bounds().ok());
    // Preparing a window must succeed with those five alone, though optional requests such as
    // setFrameless fail.
    EXPECT_TRUE(prepareWindow(minimal).ok());
}

TEST(FakeWindowManager, RecordsRequestsAndFailsOnRequest)
{
    testsupport::FakeWindowManager fake;
    fake.maximized = true;
    // Names are listed without arguments, although the log holds "setFrameless(true)".
    fake.failing = {"setFrameless"};
    EXPECT_TRUE(fake.unmaximize().ok());
    EXPECT_EQ(fake.setFrameless(true).error(), QStringLiteral("setFrameless failed"));
    fake.setBounds(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(fake.calls, (QStringList{"unmaximize", "setFrameless(true)", "setBounds(0,0 1920x1080)"}));
    EXPECT_EQ(fake.requestNames(), (QStringList{"unmaximize", "setFrameless", "setBounds"}));
    // The failed request is in the log but left the state untouched.
    EXPECT_FALSE(fake.frameless);
    EXPECT_EQ(fake.windowBounds, QRect(0, 0, 1920, 1080));
}
