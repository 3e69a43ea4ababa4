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

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
public:
    EventCounter(QObject* watched, QEvent::Type type, int* count) : m_type(type), m_count(count)
    {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == m_type)
            ++*m_count;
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
    const QPoint framePosition = window.pos();
    EXPECT_EQ(manager.bounds(), QRect(200, 100, 500, 300));

    manager.setAlwaysOnTop(true);
    EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
    manager.setFrameless(true);
    EXPECT_TRUE(window.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.pos(), framePosition);
    EXPECT_EQ(manager.bounds().size(), QSize(500, 300));

    manager.setAlwaysOnTop(false);
    manager.setTitleBarHidden(false);
    EXPECT_FALSE(window.windowFlags() &
                 (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint | Qt::CustomizeWindowHint));
    EXPECT_TRUE(window.isVisible());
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
    ASSERT_TRUE(waitUntil([&] { return manager.isShownOnScreen(); }));
    const WId native = window.winId();
    int hides = 0;
    EventCounter counter(&window, QEvent::Hide, &hides);

    manager.setAlwaysOnTop(true);
    manager.setFrameless(true);
    manager.setTitleBarHidden(false);
    manager.setAlwaysOnTop(false);
    EXPECT_EQ(hides, 0);
    EXPECT_EQ(window.winId(), native);
    EXPECT_EQ(window.windowHandle()->flags(), window.windowFlags());
    EXPECT_FALSE(window.windowFlags() & (Qt::WindowStaysOnTopHint | Qt::FramelessWindowHint));
    EXPECT_TRUE(manager.isShownOnScreen());
}

TEST(QtWindowManager, CoveringTheScreenKeepsTheMaximizedStateToComeBackTo)
{
    QWidget window;
    QtWindowManager manager(&window);
    ASSERT_TRUE(manager.canCoverScreen());
    manager.setBounds(QRect(200, 100, 500, 300));
    manager.show();
    manager.maximize();
    ASSERT_TRUE(waitUntil([&] { return manager.isShownOnScreen(); }));

    manager.coverScreen();
    EXPECT_TRUE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(manager.isMaximized());
    ASSERT_TRUE(waitUntil([&] { return window.geometry() == manager.screenGeometry(); }));
    manager.uncoverScreen();
    EXPECT_FALSE(window.windowState() & Qt::WindowFullScreen);
    EXPECT_TRUE(manager.isMaximized());

    // Shown anew even when the toolkit counts the window as shown.
    int shows = 0;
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
    EXPECT_TRUE(manager.isMaximized());
    EXPECT_EQ(manager.bounds(), QRect(200, 100, 500, 300));
    manager.unmaximize();
    EXPECT_FALSE(manager.isMaximized());
    manager.maximize();
    manager.setBounds(QRect(0, 0, 640, 480));
    EXPECT_FALSE(manager.isMaximized());
    EXPECT_EQ(manager.bounds(), QRect(0, 0, 640, 480));
    EXPECT_THROW(manager.setBounds(QRect(0, 0, 0, 10)), std::invalid_argument);
    EXPECT_EQ(manager.screenGeometry(), window.screen()->geometry());
}

TEST(QtWindowManager, AClosedWindowAnswersOrThrows)
{
    auto window = std::make_unique<QWidget>();
    QtWindowManager manager(window.get());
    window.reset();
    EXPECT_FALSE(manager.isMaximized());
    EXPECT_THROW(manager.bounds(), std::runtime_error);
    EXPECT_NO_THROW(manager.setFrameless(true));
    EXPECT_EQ(manager.screenGeometry(), QGuiApplication::primaryScreen()->geometry());
}

TEST(FakeWindowManager, RecordsRequestsAndFailsOnRequest)
{
    testsupport::FakeWindowManager fake;
    fake.maximized = true;
    fake.failing = {"setFrameless"};
    fake.unmaximize();
    EXPECT_THROW(fake.setFrameless(true), std::runtime_error);
    fake.setBounds(QRect(0, 0, 1920, 1080));
    EXPECT_EQ(fake.calls, (QStringList{"unmaximize", "setFrameless(true)", "setBounds(0,0 1920x1080)"}));
    EXPECT_EQ(fake.requestNames(), (QStringList{"unmaximize", "setFrameless", "setBounds"}));
    EXPECT_FALSE(fake.frameless);
    EXPECT_EQ(fake.windowBounds, QRect(0, 0, 1920, 1080));
}
