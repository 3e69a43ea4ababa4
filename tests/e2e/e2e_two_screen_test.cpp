// The presentation with two monitors side by side (1920 x 1080 at 0,0 and
// 1280 x 720 at 1920,0): F11 covers exactly the monitor the editor's window
// is on, the other monitor keeps what it showed, and Esc brings the window
// back to where it was. The real program on an X server of several outputs
// (scripts/two_screen_x.sh) with openbox.

#include "e2e_harness.h"

#include <QImage>
#include <QRect>
#include <QRegularExpression>

using namespace e2e;

namespace {

// A switch (and the window system's answer to it) ends within this time.
constexpr auto kSwitchTimeout = 15s;
// Round trips made on each monitor.
constexpr int kRoundTrips = 3;

const QRect kFirstScreen(0, 0, 1920, 1080);
const QRect kSecondScreen(1920, 0, 1280, 720);
const QRgb kCanvas = qRgb(0x00, 0xE6, 0x76); // the default chroma green

std::unique_ptr<MultiScreenDisplay> g_screens;

struct WindowState {
    bool mapped = false;
    QRect geometry;
    QString netState;
};

class TwoScreenPresentation : public ShellEndToEnd {
protected:
    static void SetUpTestSuite()
    {
        for (int attempt = 0; attempt < 3 && !g_screens; ++attempt) {
            g_screens = std::make_unique<MultiScreenDisplay>();
            if (!g_screens->start())
                g_screens.reset();
        }
    }
    static void TearDownTestSuite() { g_screens.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(g_screens) << "the two-screen X server did not start (scripts/two_screen_x.sh)";
        useDisplay(g_screens->display());
    }

    // Starts the editor and waits for its maximized window on the primary
    // (first) monitor.
    void startEditor()
    {
        m_app = startFirst();
        ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
        QByteArray ids;
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$"}, &ids);
        m_window = QString::fromLatin1(ids.split('\n').first());
        ASSERT_FALSE(m_window.isEmpty());
        ASSERT_TRUE(waitFor([&] { return state().netState.contains("MAXIMIZED_HORZ"); }, kStartTimeout));
        ASSERT_TRUE(waitUntilSteady());
    }

    // Waits until the window has stayed put for a second (the start-up
    // maximize attempts, a move by the window manager) and remembers where.
    bool waitUntilSteady()
    {
        QRect last;
        QElapsedTimer steady;
        steady.start();
        const bool ok = waitFor(
            [&] {
                const QRect now = state().geometry;
                if (now != last)
                    steady.restart();
                last = now;
                return steady.elapsed() >= 1000;
            },
            kStartTimeout);
        m_editing = last;
        return ok;
    }

    // Moves the maximized window to the second monitor, as a user dragging
    // it there would: out of the maximized state, over, maximized again.
    void moveToSecondScreen()
    {
        ASSERT_EQ(wmctrl({"-b", "remove,maximized_vert,maximized_horz"}), 0);
        ASSERT_EQ(
            wmctrl({"-e",
                    QStringLiteral("0,%1,%2,900,500").arg(kSecondScreen.x() + 100).arg(kSecondScreen.y() + 100)}),
            0);
        ASSERT_TRUE(waitFor([&] { return kSecondScreen.contains(state().geometry); }, kSwitchTimeout))
            << describe(state());
        ASSERT_EQ(wmctrl({"-b", "add,maximized_vert,maximized_horz"}), 0);
        ASSERT_TRUE(waitFor(
            [&] {
                const WindowState s = state();
                return s.netState.contains("MAXIMIZED_HORZ") && kSecondScreen.contains(s.geometry) &&
                       s.geometry.width() == kSecondScreen.width();
            },
            kSwitchTimeout))
            << describe(state());
        ASSERT_TRUE(waitUntilSteady());
    }

    int wmctrl(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("wmctrl", QStringList{"-i", "-r", m_window} + args);
        tool.waitForFinished(10000);
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    // The window as the X server and the window manager see it.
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

    bool presentingOn(const WindowState& s, const QRect& screen)
    {
        return s.mapped && s.geometry == screen && s.netState.contains("ABOVE");
    }
    bool editing(const WindowState& s)
    {
        return s.mapped && s.geometry == m_editing && s.netState.contains("MAXIMIZED_HORZ") &&
               !s.netState.contains("ABOVE");
    }

    // What `area` of the desktop shows now, read back from the root window.
    QImage grab(const QRect& area)
    {
        const QString file = QDir(m_home.path()).filePath("grab.png");
        QFile::remove(file);
        QProcess import;
        import.setProcessEnvironment(m_env);
        import.start(
            "import",
            {"-window", "root", "-crop",
             QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
             "+repage", file});
        import.waitForFinished(20000);
        return QImage(file).convertToFormat(QImage::Format_RGB32);
    }

    // Whether the image shows the canvas colour all along its edges and in
    // a grid over the rest, leaving out the centred hint.
    static ::testing::AssertionResult onlyCanvas(const QImage& image)
    {
        if (image.isNull())
            return ::testing::AssertionFailure() << "no image";
        const QRect hint(image.width() / 2 - 450, image.height() / 2 - 60, 900, 120);
        for (int y = 0; y < image.height(); ++y) {
            const bool edgeRow = y == 0 || y == image.height() - 1;
            for (int x = 0; x < image.width(); x += (edgeRow || y % 8 == 0) ? 1 : image.width() - 1) {
                if (hint.contains(x, y))
                    continue;
                const QRgb pixel = image.pixel(x, y) | 0xFF000000u;
                if (pixel != kCanvas)
                    return ::testing::AssertionFailure() << "pixel " << x << "," << y << " is " << std::hex
                                                         << pixel << ", not the canvas colour";
            }
        }
        return ::testing::AssertionSuccess();
    }

    ::testing::AssertionResult waitForCount(const QString& line, int count)
    {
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

    int keys(const QStringList& names)
    {
        return xdotool(QStringList{"windowactivate", "--sync", m_window, "key", "--delay", "40"} + names);
    }

    // F11 and Esc, `kRoundTrips` times: the presentation covers `covered`
    // and nothing of `other`, which shows what it showed before throughout.
    void roundTrips(const QRect& covered, const QRect& other)
    {
        const QImage otherBefore = grab(other);
        ASSERT_FALSE(otherBefore.isNull());
        for (int trip = 1; trip <= kRoundTrips; ++trip) {
            ASSERT_EQ(keys({"F11"}), 0);
            ASSERT_TRUE(waitForCount("presentation entered", trip)) << "trip " << trip;
            ASSERT_TRUE(waitFor([&] { return presentingOn(state(), covered); }, kSwitchTimeout))
                << "entering, trip " << trip << ": " << describe(state());
            // The window's content reaches every edge of the monitor.
            EXPECT_TRUE(waitFor([&] { return bool(onlyCanvas(grab(covered))); }, kSwitchTimeout))
                << "trip " << trip << ": " << onlyCanvas(grab(covered)).message();
            EXPECT_TRUE(grab(other) == otherBefore) << "trip " << trip << ": the other monitor changed";

            ASSERT_EQ(keys({"Escape"}), 0);
            ASSERT_TRUE(waitForCount("presentation left", trip)) << "trip " << trip;
            ASSERT_TRUE(waitFor([&] { return editing(state()); }, kSwitchTimeout))
                << "leaving, trip " << trip << ": " << describe(state()) << " (was at " << m_editing.x() << ","
                << m_editing.y() << " " << m_editing.width() << "x" << m_editing.height() << ")";
            EXPECT_TRUE(grab(other) == otherBefore) << "trip " << trip << ": the other monitor changed";
        }
    }

    QProcess* m_app = nullptr;
    QString m_window;
    QRect m_editing;
};

} // namespace

TEST_F(TwoScreenPresentation, OnTheFirstScreenF11CoversOnlyIt)
{
    startEditor();
    ASSERT_TRUE(kFirstScreen.contains(m_editing)) << describe(state());
    roundTrips(kFirstScreen, kSecondScreen);
}

TEST_F(TwoScreenPresentation, OnTheSecondScreenF11CoversOnlyIt)
{
    startEditor();
    moveToSecondScreen();
    roundTrips(kSecondScreen, kFirstScreen);
}
