// The presentation as a camera in front of the display sees it: the real
// program on a 1920 x 1080 virtual display with openbox, switched back and
// forth by the functions menu's tile, F11 and a double click.

#include "e2e_harness.h"

#include <QRect>
#include <QRegularExpression>
#include <cstdio>

using namespace e2e;

namespace {

// A switch (and the window system's answer to it) ends within this time.
constexpr auto kSwitchTimeout = 15s;
// Round trips made by each of the three ways.
constexpr int kRoundTrips = 100;

constexpr int kScreenWidth = 1920;
constexpr int kScreenHeight = 1080;
// Where the editor's controls are on the maximized window of that display.
constexpr int kMenuButtonX = 43;
constexpr int kMenuButtonY = 592;
constexpr int kFullScreenTileX = 877;
constexpr int kFullScreenTileY = 924;
const QString kCanvasRgb = QStringLiteral("00E676"); // the default chroma green

struct WindowState {
    bool mapped = false;
    QRect geometry;
    QString netState;
};

class PresentationEndToEnd : public ShellEndToEnd {
protected:
    // Starts the editor, waits for its maximized window and remembers it.
    void startEditor()
    {
        m_app = startFirst();
        ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
        QByteArray ids;
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$"}, &ids);
        m_window = QString::fromLatin1(ids.split('\n').first());
        ASSERT_FALSE(m_window.isEmpty());
        ASSERT_TRUE(waitFor([&] { return state().netState.contains("MAXIMIZED_HORZ"); }, kStartTimeout));
        // The start-up maximize attempts (within a second of the first
        // frame) are over once the window has stayed put for a second.
        QRect last;
        QElapsedTimer steady;
        steady.start();
        ASSERT_TRUE(waitFor(
            [&] {
                const QRect now = state().geometry;
                if (now != last)
                    steady.restart();
                last = now;
                return steady.elapsed() >= 1000;
            },
            kStartTimeout));
        m_editing = last;
    }

    // The window as the X server and the window manager see it. The same
    // window throughout: it is never created anew.
    WindowState state()
    {
        WindowState s;
        QProcess info;
        info.setProcessEnvironment(m_env);
        info.start("xwininfo", {"-id", m_window});
        info.waitForFinished(5000);
        const QString text = QString::fromLatin1(info.readAllStandardOutput());
        auto number = [&](const char* label) {
            const QRegularExpression re(QString::fromLatin1(label) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(text).captured(1).toInt();
        };
        s.mapped = text.contains("IsViewable");
        s.geometry = QRect(number("Absolute upper-left X"), number("Absolute upper-left Y"), number("Width"),
                           number("Height"));
        QProcess prop;
        prop.setProcessEnvironment(m_env);
        prop.start("xprop", {"-id", m_window, "_NET_WM_STATE"});
        prop.waitForFinished(5000);
        s.netState = QString::fromLatin1(prop.readAllStandardOutput());
        return s;
    }

    static std::string describe(const WindowState& s)
    {
        return QStringLiteral("mapped=%1 at %2,%3 %4x%5 %6")
            .arg(s.mapped)
            .arg(s.geometry.x())
            .arg(s.geometry.y())
            .arg(s.geometry.width())
            .arg(s.geometry.height())
            .arg(s.netState.trimmed())
            .toStdString();
    }

    bool presenting(const WindowState& s)
    {
        return s.mapped && s.geometry == QRect(0, 0, kScreenWidth, kScreenHeight) && s.netState.contains("ABOVE");
    }
    bool editing(const WindowState& s)
    {
        return s.mapped && s.geometry == m_editing && s.netState.contains("MAXIMIZED_HORZ") &&
               !s.netState.contains("ABOVE");
    }

    // Waits until the program has logged `line` `count` times.
    ::testing::AssertionResult waitForCount(const QString& line, int count)
    {
        // The program's output is read while waiting for more of it.
        QElapsedTimer timer;
        timer.start();
        while (output(m_app).count(line) < count && timer.elapsed() < ms(kSwitchTimeout))
            m_app->waitForReadyRead(50);
        if (output(m_app).count(line) >= count)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "no " << count << " x \"" << line.toStdString() << "\" in the program's output:\n"
               << output(m_app).toStdString();
    }

    // Keys typed into the (activated) window, as a user types them.
    int keys(const QStringList& names)
    {
        return xdotool(QStringList{"windowactivate", "--sync", m_window, "key", "--delay", "40"} + names);
    }

    void click(int x, int y, int times = 1)
    {
        xdotool({"mousemove", QString::number(x), QString::number(y), "click", "--repeat", QString::number(times),
                 "--delay", "80", "1"});
    }

    enum class Way { tile, key, doubleClick };

    void enter(Way way, int trip)
    {
        switch (way) {
        case Way::tile:
            click(kMenuButtonX, kMenuButtonY);
            ASSERT_TRUE(waitForCount("functions menu opened", trip));
            click(kFullScreenTileX, kFullScreenTileY);
            break;
        case Way::key:
            keys({"F11"});
            break;
        case Way::doubleClick:
            click(kScreenWidth / 2, kScreenHeight / 3, 2);
            break;
        }
    }

    void leave(Way way)
    {
        if (way == Way::doubleClick)
            click(kScreenWidth / 2, kScreenHeight / 3, 2);
        else
            keys({way == Way::key ? "F11" : "Escape"});
    }

    void roundTrips(Way way)
    {
        startEditor();
        for (int trip = 1; trip <= kRoundTrips; ++trip) {
            enter(way, trip);
            ASSERT_TRUE(waitForCount("presentation entered", trip)) << "trip " << trip;
            ASSERT_TRUE(waitFor([&] { return presenting(state()); }, kSwitchTimeout))
                << "entering, trip " << trip << ": " << describe(state());
            leave(way);
            ASSERT_TRUE(waitForCount("presentation left", trip)) << "trip " << trip;
            ASSERT_TRUE(waitFor([&] { return editing(state()); }, kSwitchTimeout))
                << "leaving, trip " << trip << ": " << describe(state());
        }
    }

    // Runs `command` while the screen is watched for `durationMs`; returns
    // the watcher's report.
    QString watch(int durationMs, const QStringList& command)
    {
        QProcess watcher;
        QProcessEnvironment env = m_env;
        env.remove("QT_LOGGING_RULES");
        watcher.setProcessEnvironment(env);
        watcher.start(QB_SCREEN_WATCH, QStringList{QString::number(durationMs), kCanvasRgb} + command);
        watcher.waitForFinished(durationMs + 30000);
        return QString::fromLatin1(watcher.readAllStandardOutput());
    }

    static int reported(const QString& report, const QString& name)
    {
        const QRegularExpression re(QStringLiteral("^%1 (-?\\d+)$").arg(name),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(report);
        return m.hasMatch() ? m.captured(1).toInt() : -2;
    }

    QProcess* m_app = nullptr;
    QString m_window;
    QRect m_editing;
};

} // namespace

TEST_F(PresentationEndToEnd, RoundTripsByTheTileKeepTheWindow)
{
    roundTrips(Way::tile);
}

TEST_F(PresentationEndToEnd, RoundTripsByF11KeepTheWindow)
{
    roundTrips(Way::key);
}

TEST_F(PresentationEndToEnd, RoundTripsByDoubleClickKeepTheWindow)
{
    roundTrips(Way::doubleClick);
}

// From the key to the covered display only the canvas colour is seen: no
// desktop, no normal-size window, no controls, and none of the notices that
// were showing or waiting.
TEST_F(PresentationEndToEnd, EnteringShowsNothingButTheCanvasColour)
{
    startEditor();
    ASSERT_EQ(keys(QStringList(8, "ctrl+s")), 0);
    xdotool({"windowactivate", "--sync", m_window});
    const QString report = watch(3500, {"xdotool", "key", "F11"});
    const int covered = reported(report, "first_canvas_ms");
    EXPECT_GE(covered, 0) << report.toStdString();
    EXPECT_EQ(reported(report, "other_frames"), 0) << report.toStdString();
    RecordProperty("key_to_covered_ms", covered);
    std::printf("key to covered display: %d ms\n", covered);
    EXPECT_TRUE(presenting(state())) << describe(state());
}

// A sheet open over the editor is closed before presenting; the backdrop
// shows nothing of it.
TEST_F(PresentationEndToEnd, F11WithTheMenuOpenPresentsOnlyTheBackdrop)
{
    startEditor();
    click(kMenuButtonX, kMenuButtonY);
    ASSERT_TRUE(waitForCount("functions menu opened", 1));
    const QString report = watch(2500, {"xdotool", "key", "F11"});
    EXPECT_GE(reported(report, "first_canvas_ms"), 0) << report.toStdString();
    EXPECT_EQ(reported(report, "other_frames"), 0) << report.toStdString();
    ASSERT_TRUE(waitForCount("presentation entered", 1));
}

// The presented window stays above a window opened after it, and leaving
// gives the maximized editor back.
TEST_F(PresentationEndToEnd, ThePresentationStaysAboveOtherWindows)
{
    startEditor();
    keys({"F11"});
    ASSERT_TRUE(waitForCount("presentation entered", 1));
    ASSERT_TRUE(waitFor([&] { return presenting(state()); }, kSwitchTimeout)) << describe(state());

    QProcess other;
    other.setProcessEnvironment(m_env);
    other.start("xmessage", {"-name", "other", "-geometry", "400x200+100+100", "outra janela"});
    ASSERT_TRUE(other.waitForStarted(5000));
    auto stacking = [&] {
        QProcess prop;
        prop.setProcessEnvironment(m_env);
        prop.start("xprop", {"-root", "_NET_CLIENT_LIST_STACKING"});
        prop.waitForFinished(5000);
        return QString::fromLatin1(prop.readAllStandardOutput());
    };
    const QString ours = QStringLiteral("0x%1").arg(m_window.toULongLong(), 0, 16);
    // The other window is managed (listed) and lies below ours.
    ASSERT_TRUE(waitFor([&] { return stacking().count(",") >= 1; }, kSwitchTimeout)) << stacking().toStdString();
    const QString order = stacking().section('#', 1).trimmed();
    EXPECT_TRUE(order.endsWith(ours)) << "topmost last: " << order.toStdString() << " ours " << ours.toStdString();
    other.kill();
    other.waitForFinished(3000);

    keys({"Escape"});
    ASSERT_TRUE(waitForCount("presentation left", 1));
    EXPECT_TRUE(waitFor([&] { return editing(state()); }, kSwitchTimeout)) << describe(state());
}
