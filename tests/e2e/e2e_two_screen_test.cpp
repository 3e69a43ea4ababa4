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

// ---- the presentation on the other monitor while the editor stays usable

namespace {

// One white filled circle of 120 at (100, 100) on the default green.
const char* const kOneMarker = R"([{"type":5,"x":100.0,"y":100.0,"size":120.0,"color":4294967295}])";
const QRgb kNoticeBar = qRgb(0x31, 0x30, 0x33);
// The editor's title bar on a large window, above the canvas.
constexpr int kTitleBarHeight = 88;

class OtherMonitor : public TwoScreenPresentation {
protected:
    void TearDown() override
    {
        // The X server serves the whole suite: the second monitor comes back.
        if (m_unplugged)
            xrandr({"--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"});
        TwoScreenPresentation::TearDown();
    }

    void startWithOneMarker()
    {
        seedPreferences(preferencesFile(m_home.path()), {{"shapes", "string", QString::fromLatin1(kOneMarker)}});
        startEditor();
        ASSERT_TRUE(kFirstScreen.contains(m_editing)) << describe(state());
    }

    // Shift+F11 in the editor; waits for the presentation window on the
    // second monitor and returns its id.
    QString openOnTheOther(int times = 1)
    {
        EXPECT_EQ(keys({"shift+F11"}), 0);
        EXPECT_TRUE(waitForCount("second screen opened on DUMMY1", times));
        QString id;
        waitFor(
            [&] {
                QByteArray ids;
                xdotool({"search", "--onlyvisible", "--name", "apresenta"}, &ids);
                id = QString::fromLatin1(ids.split('\n').first());
                return !id.isEmpty();
            },
            kSwitchTimeout);
        return id;
    }

    WindowState stateOf(const QString& id)
    {
        const QString editor = m_window;
        m_window = id;
        WindowState s = state();
        m_window = editor;
        return s;
    }

    bool presentationGone() { return xdotool({"search", "--onlyvisible", "--name", "apresenta"}) != 0; }

    int xrandr(const QStringList& args)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("xrandr", args);
        tool.waitForFinished(20000);
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    static int count(const QImage& image, const std::function<bool(QRgb)>& which)
    {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += which(image.pixel(x, y) | 0xFF000000u) ? 1 : 0;
        return n;
    }

    bool m_unplugged = false;
};

} // namespace

TEST_F(OtherMonitor, ShiftF11CoversTheOtherMonitorAndAnEditShowsThereInTheSameFrame)
{
    startWithOneMarker();
    const QString presentation = openOnTheOther();
    ASSERT_FALSE(presentation.isEmpty());
    ASSERT_TRUE(waitFor([&] { return stateOf(presentation).geometry == kSecondScreen; }, kSwitchTimeout))
        << describe(stateOf(presentation));
    const WindowState presented = stateOf(presentation);
    EXPECT_TRUE(presented.mapped);
    EXPECT_TRUE(presented.netState.contains("ABOVE")) << presented.netState.toStdString();
    // The editor stays where it was, usable.
    EXPECT_TRUE(editing(state())) << describe(state());

    // The backdrop reaches every edge of the monitor and shows the marker,
    // scaled from the editing canvas, with nothing else.
    QImage monitor;
    ASSERT_TRUE(waitFor(
        [&] {
            monitor = grab(kSecondScreen);
            return count(monitor, [](QRgb p) { return p == qRgb(255, 255, 255); }) > 1000;
        },
        kSwitchTimeout));
    for (int x = 0; x < monitor.width(); ++x)
        for (const int y : {0, monitor.height() - 1})
            ASSERT_EQ(monitor.pixel(x, y) | 0xFF000000u, kCanvas) << x << "," << y;
    EXPECT_LT(count(monitor, [](QRgb p) { return p != kCanvas && p != qRgb(255, 255, 255); }), 1500)
        << "only canvas, the marker and its anti-aliased edge";

    // Select the marker, then move it by a grid step while both the marker's
    // place in the editor and the other monitor are watched.
    ASSERT_EQ(keys({"Tab"}), 0);
    QThread::msleep(500);
    const QRect editorMarker(m_editing.x() + 40, m_editing.y() + kTitleBarHeight + 40, 320, 320);
    QProcess watcher;
    QProcessEnvironment env = m_env;
    env.remove("QT_LOGGING_RULES");
    watcher.setProcessEnvironment(env);
    auto rect = [](const QRect& r) {
        return QStringLiteral("%1,%2,%3,%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    };
    watcher.start(QB_REGION_WATCH, {"1500", rect(editorMarker), rect(kSecondScreen), "xdotool", "key", "--window",
                                    m_window, "shift+Right"});
    ASSERT_TRUE(watcher.waitForFinished(60000));
    const QString report = QString::fromLatin1(watcher.readAllStandardOutput());
    auto reported = [&](const char* name) {
        const QRegularExpression re(QStringLiteral("^%1 (-?\\d+)$").arg(QLatin1String(name)),
                                    QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = re.match(report);
        return m.hasMatch() ? m.captured(1).toInt() : -2;
    };
    const int editorRound = reported("first_changed_round");
    const int presentedRound = reported("second_changed_round");
    const int rounds = reported("rounds");
    std::printf("[ figures ] editor changed at %d ms (round %d), other monitor at %d ms (round %d), %d rounds "
                "in 1500 ms\n",
                reported("first_changed_ms"), editorRound, reported("second_changed_ms"), presentedRound, rounds);
    ASSERT_GE(editorRound, 0) << report.toStdString();
    ASSERT_GE(presentedRound, 0) << "the other monitor never changed\n" << report.toStdString();
    // Each round grabs the editor, then the other monitor: the same frame
    // shows in the same round or, when the grab fell between the two
    // windows' flushes, the next.
    EXPECT_LE(std::abs(presentedRound - editorRound), 1) << report.toStdString();
}

TEST_F(OtherMonitor, UnpluggingTheMonitorClosesItAndTheEditorSaysSo)
{
    startWithOneMarker();
    ASSERT_FALSE(openOnTheOther().isEmpty());
    ASSERT_EQ(xrandr({"--output", "DUMMY1", "--off"}), 0);
    m_unplugged = true;
    ASSERT_TRUE(waitForCount("second screen closed", 1));
    // The notice bar along the editor's bottom edge.
    const QRect bottom(m_editing.x(), m_editing.bottom() - 80, m_editing.width(), 80);
    EXPECT_TRUE(waitFor([&] { return count(grab(bottom), [](QRgb p) { return p == kNoticeBar; }) > 1000; },
                        kSwitchTimeout))
        << "no notice in the editor";
    EXPECT_TRUE(waitFor([&] { return presentationGone(); }, kSwitchTimeout));
    QThread::msleep(1000);
    ASSERT_EQ(m_app->state(), QProcess::Running) << output(m_app).toStdString();

    // One monitor: Shift+F11 opens nothing.
    ASSERT_EQ(keys({"shift+F11"}), 0);
    QThread::msleep(1000);
    EXPECT_EQ(output(m_app).count("second screen opened"), 1);

    // Plugged in again, it opens there again.
    ASSERT_EQ(xrandr({"--output", "DUMMY1", "--mode", "1280x720", "--right-of", "DUMMY0"}), 0);
    m_unplugged = false;
    QThread::msleep(1500);
    ASSERT_FALSE(openOnTheOther(2).isEmpty());
}

TEST_F(OtherMonitor, EscOnItClosesItAndClosingTheEditorEndsEverything)
{
    startWithOneMarker();
    const QString presentation = openOnTheOther();
    ASSERT_FALSE(presentation.isEmpty());
    ASSERT_EQ(xdotool({"windowactivate", "--sync", presentation, "key", "Escape"}), 0);
    ASSERT_TRUE(waitForCount("second screen closed", 1));
    EXPECT_TRUE(waitFor([&] { return presentationGone(); }, kSwitchTimeout));
    EXPECT_EQ(m_app->state(), QProcess::Running);

    // Open again, then close the editor's window: the program ends.
    ASSERT_FALSE(openOnTheOther(2).isEmpty());
    QProcess close;
    close.setProcessEnvironment(m_env);
    close.start("wmctrl", {"-i", "-c", m_window});
    ASSERT_TRUE(close.waitForFinished(10000));
    ASSERT_EQ(close.exitCode(), 0);
    ASSERT_TRUE(m_app->waitForFinished(20000)) << "the program is still running";
    EXPECT_EQ(m_app->exitCode(), 0);
    EXPECT_TRUE(presentationGone());
}
