/*
 * Checks the start of the application, from splash to editor page, and the widgets that its
 * screens share: sheets, dialogs, notices, theme and icons. Splash and notice times run on a
 * ManualScheduler, so they pass only when a test calls advance() and can be checked to the
 * millisecond. Mouse and key input is sent straight to widgets as made-up events, and layouts are
 * compared with exact rectangles. Overlays report their end through finished, which watch()
 * records for the test to read. Where Qt needs an unknown number of event rounds, such as after a
 * resize, waitUntil() polls for the result.
 */
#include "main/my_app.h"
#include "main/root_window.h"
#include "screens/editor/home_page.h"
#include "screens/editor/import/home_page_import_part.h"
#include "screens/splash_screen.h"
#include "services/qbr_path_channel.h"
#include "ui/bottom_sheet.h"
#include "ui/dialog_frame.h"
#include "ui/icons.h"
#include "ui/notices.h"
#include "ui/scheduler.h"
#include "ui/theme.h"

#include "support/test_support.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

using testsupport::waitUntil;

namespace {

// Runs several rounds because handling one event, such as a show or a resize, can post further
// layout events.
void processEvents()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

// A mouse event delivered to the widget under `pos` (coordinates of `window`);
// Qt passes it on to the parents when that widget ignores it.
void mouse(QWidget* window, QEvent::Type type, QPoint pos)
{
    // childAt() gives null where no child covers the point; the window itself then takes the
    // event.
    QWidget* target = window->childAt(pos);
    if (!target)
        target = window;
    const QPointF local = target->mapFrom(window, QPointF(pos));
    const QPointF global = window->mapToGlobal(QPointF(pos));
    // On release the button is no longer held, so it is named as the cause but missing from the
    // held buttons.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void click(QWidget* window, QPoint pos)
{
    mouse(window, QEvent::MouseButtonPress, pos);
    mouse(window, QEvent::MouseButtonRelease, pos);
}

// There is no mouse grab as with a real pointer: each of the four events goes to whatever lies
// under its own point at that moment. The stop halfway gives the widget a move in progress before
// the final one.
void drag(QWidget* window, QPoint from, QPoint to)
{
    mouse(window, QEvent::MouseButtonPress, from);
    mouse(window, QEvent::MouseMove, (from + to) / 2);
    mouse(window, QEvent::MouseMove, to);
    mouse(window, QEvent::MouseButtonRelease, to);
}

// Goes directly to the target, whichever widget has the focus, and sends no release.
void pressKey(QWidget* target, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

// A plain top-level window of the given size, shown.
std::unique_ptr<QWidget> makeWindow(QSize size = {800, 600})
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    processEvents();
    return window;
}

// Content of a chosen height.
QWidget* block(int height)
{
    // A minimum height can be raised later by the test, which is how a sheet is made to follow
    // growing content.
    auto* w = new QWidget;
    w->setMinimumHeight(height);
    auto* layout = new QVBoxLayout(w);
    layout->addWidget(new QLabel("conteúdo"));
    return w;
}

// The result stays an invalid QVariant when an overlay closes without a choice.
struct Outcome {
    bool done = false;
    QVariant result;
};

// Call it before the overlay can finish, or the signal is missed. The outcome lives on the heap
// and belongs to the caller; delete it only once the overlay has finished, because the connected
// lambda keeps writing through the bare pointer.
Outcome* watch(ModalOverlay* overlay)
{
    auto* outcome = new Outcome;
    QObject::connect(overlay, &ModalOverlay::finished, [outcome](const QVariant& r) {
        outcome->done = true;
        outcome->result = r;
    });
    return outcome;
}

} // namespace

// --- Splash --------------------------------------------------------------------

TEST(SplashScreen, LogoWidthFollowsTheWindowWithinItsBounds)
{
    // The width is 0.62 of the window, rounded and kept within 380 to 720. For 1000 that gives
    // 620; 500 would give 310 and is raised to 380; 1600 would give 992 and is cut to 720. 613
    // (380.06) and 1161 (719.82) lie just inside the two bounds.
    const std::pair<int, int> cases[] = {{1000, 620}, {500, 380}, {1600, 720}, {613, 380}, {1161, 720}, {0, 380}};
    for (auto [window, logo] : cases)
        EXPECT_EQ(SplashScreen::logoWidthFor(window), logo) << window;
}

TEST(SplashScreen, DotsTurnOnceInThreeSecondsThenHandOver)
{
    ManualScheduler clock;
    QWidget* built = nullptr;
    // The factory notes the widget it makes, so the test can tell when it was called and that the
    // same widget is handed over.
    auto splash = std::make_unique<SplashScreen>([&] { return built = new QWidget; }, clock);
    int finished = 0;
    QObject::connect(splash.get(), &SplashScreen::finished, [&] { ++finished; });
    splash->resize(1000, 700);
    splash->show();
    processEvents();
    EXPECT_EQ(built, nullptr) << "the follower is built when the splash hands over";

    const auto atStart = splash->dotCentres();
    // The dots circle a point left of and above the logo's centre, by 0.032 and 0.065 of the logo
    // width. At a window width of 1000 the logo is 620 wide, so the offset is 19.84 and 40.3
    // pixels.
    const QPointF square = splash->logoRect().center() + QPointF(-0.032 * 620, -0.065 * 620);
    // Half of 0.39 of the logo width, less 6 pixels: 241.8 / 2 - 6 = 114.9.
    const qreal radius = 0.39 * 620 / 2 - 6;
    for (size_t i = 0; i < atStart.size(); ++i) {
        const qreal a = SplashScreen::kDotAngles[i] * M_PI / 180;
        EXPECT_NEAR(atStart[i].x(), square.x() + radius * std::cos(a), 1e-6);
        EXPECT_NEAR(atStart[i].y(), square.y() + radius * std::sin(a), 1e-6);
    }
    // Logo and dots are moved right by 0.058 of the logo width.
    EXPECT_NEAR(splash->logoRect().center().x(), 500 + 0.058 * 620, 1e-6);

    // Half of the three seconds gives half a turn, so the rotation is linear at this point.
    clock.advance(1500ms);
    EXPECT_NEAR(splash->rotation(), M_PI, 1e-9);
    EXPECT_TRUE(splash->isAnimating());
    EXPECT_EQ(finished, 0);
    // Brings the clock to 2999 ms, one short of the end, to show that the hand-over does not come
    // early.
    clock.advance(1499ms);
    EXPECT_EQ(finished, 0);
    clock.advance(1ms);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(splash->rotation(), 2 * M_PI, 1e-9);
    EXPECT_FALSE(splash->isAnimating());
    // Time beyond the end must neither emit finished again nor turn the dots further; the angle
    // rests at a full turn instead of wrapping to zero.
    clock.advance(10s);
    EXPECT_EQ(finished, 1);
    EXPECT_NEAR(splash->rotation(), 2 * M_PI, 1e-9);
    // The dots are back where they started after the full turn.
    EXPECT_NEAR(splash->dotCentres()[0].x(), atStart[0].x(), 1e-6);

    // Taking the follower passes ownership to the caller. A second call therefore returns null,
    // and the test has to delete the widget itself.
    QWidget* follower = splash->takeFollower();
    ASSERT_NE(follower, nullptr);
    EXPECT_EQ(follower, built);
    EXPECT_EQ(splash->takeFollower(), nullptr);
    delete follower;
}

TEST(SplashScreen, ClosedOrHiddenSplashDoesNotHandOver)
{
    ManualScheduler clock;
    auto splash = std::make_unique<SplashScreen>([] { return new QWidget; }, clock);
    int finished = 0;
    QObject::connect(splash.get(), &SplashScreen::finished, [&] { ++finished; });
    splash->show();
    processEvents();
    splash->hide();
    // The full time passes while the splash is hidden, and finished must still not be emitted.
    clock.advance(SplashScreen::kDuration);
    EXPECT_EQ(finished, 0);

    auto closed = std::make_unique<SplashScreen>([] { return new QWidget; }, clock);
    closed->show();
    processEvents();
    // The hidden splash above is still alive on the same clock, so a count of one also shows that
    // it left no task behind.
    EXPECT_EQ(clock.pendingTasks(), 1);
    // Destroying the splash has to withdraw its task, or the clock would later call into a deleted
    // object.
    closed.reset();
    EXPECT_EQ(clock.pendingTasks(), 0);
}

TEST(SplashScreen, LogoFadesOutTowardsItsEdges)
{
    SplashScreen splash(nullptr);
    const QImage faded = splash.fadedLogo(600, 1.0);
    ASSERT_FALSE(faded.isNull());
    // Scaled to the size of the faded image, so that both can be compared pixel by pixel.
    const QImage original = QImage(QString::fromLatin1(SplashScreen::kLogoResource))
                                .scaled(faded.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
    const QImage fadedArgb = faded.convertToFormat(QImage::Format_ARGB32);
    const qreal w = faded.width();
    const qreal h = faded.height();
    // The mask is centred one hundredth of the height above the middle of the image.
    const QPointF centre(w / 2, h / 2 - 0.01 * h);
    const qreal radius = 0.94 * std::min(w, h);
    // Expected opacity of the mask at a distance from its centre.
    auto maskAt = [&](qreal distance) {
        // The mask has three parts by share of the radius: full up to 0.62, then a slow fall to
        // 0.95 at 0.84, then a steep one to zero at 1. Halfway through each fall, 0.73 gives 0.975
        // and 0.92 gives 0.475.
        const qreal t = distance / radius;
        if (t <= 0.62)
            return 1.0;
        if (t <= 0.84)
            return 1.0 - (t - 0.62) / 0.22 * 0.05;
        return std::max(0.0, 0.95 * (1.0 - (t - 0.84) / 0.16));
    };
    int checked = 0;
    for (int y = 0; y < faded.height(); y += 7) {
        for (int x = 0; x < faded.width(); x += 7) {
            const int alpha = qAlpha(original.pixel(x, y));
            // Only pixels that are opaque in the original are compared, since there the remaining
            // alpha comes from the mask alone.
            if (alpha < 255)
                continue;
            // The 0.5 measures from the middle of the pixel, not from its corner.
            const qreal d = std::hypot(x + 0.5 - centre.x(), y + 0.5 - centre.y());
            EXPECT_NEAR(qAlpha(fadedArgb.pixel(x, y)), alpha * maskAt(d), 8) << x << "," << y;
            ++checked;
        }
    }
    // Without this the loop could pass by skipping every pixel.
    EXPECT_GT(checked, 100);
    // The corners are gone entirely.
    EXPECT_EQ(qAlpha(fadedArgb.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(fadedArgb.pixel(faded.width() - 1, faded.height() - 1)), 0);
}

// --- Application root ---------------------------------------------------------------

TEST(MyApp, SplashGivesWayToTheEditorPageForGood)
{
    ManualScheduler clock;
    QbrPathChannel channel;
    // The path uses backslashes and an upper-case extension; the page must later report it
    // unchanged.
    MyApp root(QString("C:\\Cenas\\Estudio.QBR"), &channel, clock);
    RootWindow* window = root.window();
    EXPECT_EQ(window->windowTitle(), "Quellbrix");
    window->resize(1000, 700);
    window->show();
    processEvents();
    // A QPointer turns null when its object is deleted, which is how the wait below sees the
    // splash go.
    QPointer<SplashScreen> splash = root.splash();
    ASSERT_TRUE(splash);
    EXPECT_EQ(window->page(), splash.data());

    // While the splash shows, nobody listens: a handed-over path is dropped.
    channel.publish("/early.qbr");
    processEvents();

    // finished comes from the clock, but the change of page may need the event loop, so both are
    // run before the page is read.
    clock.advance(SplashScreen::kDuration);
    processEvents();
    auto* page = qobject_cast<MyHomePage*>(window->page());
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isVisible());
    EXPECT_EQ(page->initialQbrPath(), QString("C:\\Cenas\\Estudio.QBR"));
    EXPECT_TRUE(waitUntil([&] { return !splash; })) << "the splash is deleted, not kept behind the page";

    // The page listens now: a handed-over path is taken up (here: a file that is gone).
    QSignalSpy handled(&page->importPart(), &HomePageImportPart::externalPathHandled);
    channel.publish("/later.qbr");
    processEvents();
    // Collects the first argument of each recorded signal. The test looks for its own path among
    // them and not for a count, because the initial path may be reported as well.
    auto handledPaths = [&] {
        QStringList paths;
        for (const auto& args : handled)
            paths << args.at(0).toString();
        return paths;
    };
    ASSERT_TRUE(waitUntil([&] { return handledPaths().contains("/later.qbr"); }));
    EXPECT_EQ(NoticeHost::of(page)->currentText(), "Arquivo recebido não está mais acessível");
}

// --- Bottom sheet ---------------------------------------------------------------

TEST(BottomSheet, SizesToContentWithinItsLimits)
{
    struct Case {
        QSize window;
        int contentHeight;
        qreal fraction;
        // Without a value the sheet spans the whole window width.
        std::optional<int> maxWidth;
        QRect expected;
    };
    // The panel sits on the bottom edge, so its top is the window height less its own: 600 * 0.8 =
    // 480 puts it at 120. Short content of 100 becomes 118 with the 18 pixel inset. A width limit
    // of 760 in a window of 1000 leaves (1000 - 760) / 2 = 120 on each side, and has no effect in
    // a window of 600.
    const Case cases[] = {
        // Tall content stops at the fraction of the window height and scrolls.
        {{800, 600}, 2000, 0.8, std::nullopt, QRect(0, 600 - 480, 800, 480)},
        {{800, 600}, 2000, 0.85, std::nullopt, QRect(0, 600 - 510, 800, 510)},
        // Short content keeps its own height (plus the top inset).
        {{800, 600}, 100, 0.8, std::nullopt, QRect(0, 600 - 118, 800, 118)},
        // Wide windows get a centred sheet of at most the given width.
        {{1000, 600}, 2000, 0.8, 760, QRect(120, 600 - 480, 760, 480)},
        {{600, 600}, 2000, 0.8, 760, QRect(0, 600 - 480, 600, 480)},
    };
    for (const Case& c : cases) {
        auto window = makeWindow(c.window);
        BottomSheetOptions options;
        options.maxHeightFraction = c.fraction;
        options.maxWidth = c.maxWidth;
        auto* sheet = new BottomSheet(window.get(), block(c.contentHeight), options);
        sheet->open();
        processEvents();
        // The sheet covers the whole window, so the panel's geometry, relative to the sheet, can
        // be read as window coordinates.
        EXPECT_EQ(sheet->geometry(), window->rect());
        EXPECT_EQ(sheet->panel()->geometry(), c.expected) << c.contentHeight << " " << c.window.width();
        EXPECT_EQ(sheet->panel()->corners(), RoundedPanel::Corners::top);
        // The scroll bar has a range only when content overflows. The 1000 merely tells the
        // table's tall cases (2000) from its short one (100); a new case in between may need
        // another test here.
        EXPECT_EQ(sheet->scrollArea()->verticalScrollBar()->maximum() > 0, c.contentHeight > 1000);
    }
}

TEST(BottomSheet, DismissesOnlyInTheWaysItAllows)
{
    struct Case {
        bool tapOutside;
        bool dragDown;
    };
    // All four combinations, because each way of closing has to obey its own option and not the
    // other's.
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, false}, Case{false, true}}) {
        auto window = makeWindow();
        BottomSheetOptions options;
        options.dismissOnTapOutside = c.tapOutside;
        options.dismissOnDragDown = c.dragDown;
        // With content of 2000 this fixes the panel at half the window, leaving the upper 300
        // pixels free for clicks outside it.
        options.maxHeightFraction = 0.5;

        auto* sheet = new BottomSheet(window.get(), block(2000), options);
        Outcome* outcome = watch(sheet);
        sheet->open();
        processEvents();
        const QRect panel = sheet->panel()->geometry(); // y 300..600
        // Clicks on the sheet itself never close it.
        click(window.get(), panel.center());
        EXPECT_FALSE(outcome->done);
        // A short drag springs back.
        drag(window.get(), panel.center(), panel.center() + QPoint(0, 40));
        // 40 pixels are too few to close the sheet even where dragging is allowed; the 120 below
        // are enough. The limit lies somewhere between the two.
        EXPECT_FALSE(outcome->done);
        EXPECT_EQ(sheet->panel()->geometry(), panel);
        // A long drag down closes it when allowed.
        drag(window.get(), panel.center(), panel.center() + QPoint(0, 120));
        EXPECT_EQ(outcome->done, c.dragDown);
        // Reached only when dragging is not allowed. The panel must be back in place, and the
        // click at y 100 falls above its top edge at 300.
        if (!outcome->done) {
            EXPECT_EQ(sheet->panel()->geometry(), panel);
            click(window.get(), QPoint(400, 100));
            EXPECT_EQ(outcome->done, c.tapOutside);
        }
        // Only the case that allows neither way gets here.
        if (!outcome->done) {
            pressKey(sheet, Qt::Key_Escape);
            EXPECT_FALSE(outcome->done) << "Escape follows the tap-outside rule";
            // Closing from code works whatever the options say, so the sheet has finished in all
            // four cases before the outcome is deleted.
            sheet->finish(7);
        }
        EXPECT_TRUE(outcome->done);
        EXPECT_FALSE(sheet->isVisible());
        delete outcome;
    }
}

TEST(BottomSheet, FollowsTheWindowAndItsContent)
{
    auto window = makeWindow({800, 600});
    auto* content = block(100);
    BottomSheetOptions options;
    options.maxHeightFraction = 0.8;
    auto* sheet = new BottomSheet(window.get(), content, options);
    sheet->open();
    processEvents();
    const int before = sheet->panel()->height();
    content->setMinimumHeight(300);
    // The content grows from 100 to 300, so the panel goes from 118 to 318, still under the limit
    // of 480.
    ASSERT_TRUE(waitUntil([&] { return sheet->panel()->height() == before + 200; }));
    window->resize(900, 300);
    // The limit is now 300 * 0.8 = 240, less than the 318 the content asks for, so the panel
    // shrinks and the content scrolls.
    ASSERT_TRUE(waitUntil([&] { return sheet->panel()->geometry() == QRect(0, 300 - 240, 900, 240); }));
}

// --- Dialog frame ---------------------------------------------------------------

TEST(DialogFrame, HasTheDarkLookAndReturnsTheChosenAction)
{
    auto window = makeWindow({1000, 700});
    auto* dialog = new DialogFrame(window.get());
    dialog->setTitle("Quellbrix");
    dialog->setMessage("Versão Windows 1.0.8\nTessarind");
    // The second argument is the value that finished carries when this button is pressed.
    QPushButton* close = dialog->addAction("Fechar", QString("fechar"));
    Outcome* outcome = watch(dialog);
    dialog->open();
    processEvents();

    EXPECT_EQ(dialog->panel()->background(), QColor(0x1B, 0x1F, 0x25));
    EXPECT_EQ(dialog->panel()->radius(), 18);
    EXPECT_EQ(dialog->panel()->corners(), RoundedPanel::Corners::all);
    EXPECT_EQ(dialog->titleLabel()->palette().color(QPalette::WindowText), QColor(0x7F, 0xD8, 0xFF));
    EXPECT_EQ(dialog->titleLabel()->font().weight(), 800);
    // QFontInfo describes the font that was really found, whose size may differ slightly from the
    // one asked for; hence the tolerance.
    EXPECT_NEAR(QFontInfo(dialog->titleLabel()->font()).pixelSize(), 17, 1);
    const QColor body = dialog->messageLabel()->palette().color(QPalette::WindowText);
    // rgb() leaves the opacity out, so colour and opacity are checked separately.
    EXPECT_EQ(body.rgb(), QColor(Qt::white).rgb());
    EXPECT_NEAR(body.alphaF(), 0.70, 0.01);
    // The line height is set through rich text, as QLabel has no property for it.
    EXPECT_TRUE(dialog->messageLabel()->text().contains("line-height:125%"));

    const QRect panel = dialog->panel()->geometry();
    EXPECT_EQ(panel.center().x(), window->rect().center().x());
    EXPECT_GE(panel.width(), DialogFrame::kMinWidth);

    // mouse() expects window coordinates, so the centre of the button is mapped up to the window
    // first.
    click(window.get(), close->mapTo(window.get(), close->rect().center()));
    ASSERT_TRUE(outcome->done);
    EXPECT_EQ(outcome->result.toString(), "fechar");
    delete outcome;
}

TEST(DialogFrame, TapOutsideClosesOnlyWhenAllowedAndFractionsSizeIt)
{
    for (bool dismissible : {true, false}) {
        auto window = makeWindow({1000, 800});
        DialogOptions options;
        options.dismissOnTapOutside = dismissible;
        options.radius = 22;
        options.widthFraction = 0.72;
        options.maxWidth = 520;
        options.heightFraction = 0.52;
        options.maxHeight = 340;
        auto* dialog = new DialogFrame(window.get(), options);
        dialog->setTitle("Renomear camada");
        dialog->setContent(new QLineEdit);
        Outcome* outcome = watch(dialog);
        dialog->open();
        processEvents();
        // Both fractions exceed their limits here: 1000 * 0.72 = 720 is cut to 520 and 800 * 0.52
        // = 416 to 340. Centring gives (1000 - 520) / 2 = 240 and (800 - 340) / 2 = 230.
        EXPECT_EQ(dialog->panel()->geometry(), QRect(240, 230, 520, 340));
        click(window.get(), QPoint(20, 20));
        EXPECT_EQ(outcome->done, dismissible);
        // Closing by a tap outside carries no value, which lets the caller tell it from a chosen
        // action.
        EXPECT_FALSE(outcome->result.isValid());
        if (!dismissible) {
            pressKey(dialog, Qt::Key_Escape);
            EXPECT_FALSE(outcome->done);
            // Narrow windows take the fraction.
            window->resize(500, 400);
            // Now the fractions stay below the limits: 500 * 0.72 = 360 and 400 * 0.52 = 208,
            // centred at 70 and 96.
            ASSERT_TRUE(waitUntil([&] { return dialog->panel()->geometry() == QRect(70, 96, 360, 208); }));
            // Closes the dialog although taps outside are not allowed; the outcome may be deleted
            // only after that.
            dialog->dismiss();
        }
        delete outcome;
    }
}

TEST(DialogFrame, KeepsTheFocusWhileOpen)
{
    auto window = makeWindow();
    auto* below = new QLineEdit(window.get());
    below->show();
    window->activateWindow();
    below->setFocus();
    // A widget gets the focus only once its window is active, and activation can arrive later
    // through the event loop.
    ASSERT_TRUE(waitUntil([&] { return below->hasFocus(); }));
    auto* dialog = new DialogFrame(window.get());
    auto* field = new QLineEdit;
    dialog->setContent(field);
    dialog->open();
    field->setFocus();
    processEvents();
    // Tries to move the focus behind the open dialog, which has to take it back.
    below->setFocus();
    processEvents();
    EXPECT_FALSE(below->hasFocus());
    dialog->dismiss();
    processEvents();
    EXPECT_TRUE(below->hasFocus()) << "focus returns to where it was";
}

// --- Notices ----------------------------------------------------------------------

TEST(Notices, ANewNoticeTakesThePlaceOfTheOneShowing)
{
    auto window = makeWindow({800, 600});
    ManualScheduler clock;
    NoticeHost* notices = NoticeHost::of(window.get());
    // A window has one host, and asking again returns the same one. Otherwise two notices could
    // show at once.
    EXPECT_EQ(NoticeHost::of(window.get()), notices);
    // Set before the first notice, so that its time runs on the test's clock.
    notices->setScheduler(clock);

    showNotice(window.get(), "Forma removida", NoticeDuration::oneSecond);
    EXPECT_TRUE(notices->isVisible());
    // QRect::bottom() is the last row inside, so 599 is the lower edge of a window 600 high.
    EXPECT_EQ(notices->geometry().bottom(), 599);
    EXPECT_EQ(notices->width(), 800);
    clock.advance(500ms);
    showNotice(window.get(), "Erro ao salvar: disco cheio", NoticeDuration::twoSeconds);
    EXPECT_EQ(notices->currentText(), "Erro ao salvar: disco cheio");
    // The first notice would have ended 500 ms into this span. Were its timer still running, it
    // would take the second one down early.
    clock.advance(1999ms);
    EXPECT_TRUE(notices->isShowing()) << "the replaced notice's time no longer counts";
    clock.advance(1ms);
    EXPECT_FALSE(notices->isShowing());
    EXPECT_FALSE(notices->isVisible());

    // A hundred undo presses: the same text starts its time anew each time
    // and goes one second after the last.
    for (int i = 0; i < 100; ++i) {
        // Ten seconds pass in this loop, far more than the notice's one second, but each call
        // starts the time again.
        showNotice(window.get(), "Desfeito", NoticeDuration::oneSecond);
        clock.advance(100ms);
    }
    // 100 ms have already passed since the last call, so this reaches 999 ms.
    clock.advance(899ms);
    EXPECT_EQ(notices->currentText(), "Desfeito");
    clock.advance(1ms);
    EXPECT_FALSE(notices->isShowing());

    showNotice(window.get(), "Hex inválido");
    notices->removeCurrent();
    EXPECT_FALSE(notices->isShowing());
    // Goes well past the default four seconds, to show that a timer left from the removed notice
    // changes nothing.
    clock.advance(10s);
    EXPECT_FALSE(notices->isShowing());

    EXPECT_EQ(toDuration(NoticeDuration::threeSeconds), 3s);
    EXPECT_EQ(toDuration(kDefaultNoticeDuration), 4s);
}

TEST(Notices, WhileSuppressedNothingShowsAndTheLastFailureWaits)
{
    auto window = makeWindow();
    ManualScheduler clock;
    // Declared after the window so that it is destroyed first; the window would otherwise delete
    // this stack object as its child.
    NoticeHost notices(window.get(), clock);
    notices.showNotice("um", NoticeDuration::fourSeconds);
    // Hides the notice that is showing, and that one does not come back when suppression ends.
    notices.setSuppressed(true);
    EXPECT_FALSE(notices.isShowing());
    // Of the four notices sent while suppressed, the two saying that a setting was saved are
    // dropped. Failure b replaces a as the held one, and the success that follows does not push it
    // out.
    notices.showNotice("Configuração salva", NoticeDuration::oneSecond);
    notices.showNotice("Erro ao salvar: a", NoticeDuration::twoSeconds);
    notices.showNotice("Erro ao salvar: b", NoticeDuration::twoSeconds);
    notices.showNotice("Configuração salva", NoticeDuration::oneSecond);
    EXPECT_FALSE(notices.isShowing());
    EXPECT_EQ(notices.heldText(), "Erro ao salvar: b");
    // Ending suppression shows the held failure and empties the place it was held in.
    notices.setSuppressed(false);
    EXPECT_EQ(notices.currentText(), "Erro ao salvar: b");
    EXPECT_TRUE(notices.heldText().isEmpty());

    notices.setSuppressed(true);
    notices.showNotice("Erro ao salvar: c", NoticeDuration::twoSeconds);
    // Also forgets the held failure, so nothing appears when suppression ends.
    notices.clear();
    notices.setSuppressed(false);
    EXPECT_FALSE(notices.isShowing());
}

TEST(Notices, MoveAboveAnOpenSheetSoItsButtonsStayVisible)
{
    auto window = makeWindow({800, 600});
    ManualScheduler clock;
    NoticeHost* notices = NoticeHost::of(window.get());
    notices->setScheduler(clock);
    auto* sheet = new BottomSheet(window.get(), block(200));
    sheet->open();
    processEvents();
    notices->showNotice("Limite de formas atingido", NoticeDuration::fourSeconds);
    const QRect panel = sheet->panel()->geometry();
    EXPECT_FALSE(notices->geometry().intersects(panel));
    // The last row of the notice lies directly above the first row of the panel, with neither gap
    // nor overlap.
    EXPECT_EQ(notices->geometry().bottom(), panel.top() - 1);
    sheet->dismiss();
    processEvents();
    EXPECT_EQ(notices->geometry().bottom(), 599) << "back along the bottom edge";
}

TEST(Notices, StayAboveSheetsAndFollowTheWindow)
{
    auto window = makeWindow({800, 600});
    ManualScheduler clock;
    NoticeHost* notices = NoticeHost::of(window.get());
    notices->setScheduler(clock);
    // Shown before the sheet exists, so the host has to rise above a sibling that is added later.
    notices->showNotice("Limite de formas atingido (máx 759 com esse tamanho)", NoticeDuration::oneSecond);
    auto* sheet = new BottomSheet(window.get(), block(200));
    sheet->open();
    processEvents();
    // Qt paints later children over earlier ones, so a higher index means lying on top.
    const QObjectList& order = window->children();
    EXPECT_GT(order.indexOf(notices), order.indexOf(sheet));
    window->resize(500, 400);
    // Width and position are awaited together, because host and sheet each adapt to the new window
    // size and the notice depends on both.
    ASSERT_TRUE(waitUntil([&] {
        return notices->width() == 500 && notices->geometry().bottom() == sheet->panel()->geometry().top() - 1;
    }));
    sheet->dismiss();
}

// --- Theme and icons -------------------------------------------------------------------

TEST(Theme, PagesAreBlackAndDialogTypeMatches)
{
    const QPalette p = theme::palette();
    EXPECT_EQ(p.color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(theme::dialogTitleFont().weight(), 800);
    // Converts points to pixels at 96 dpi: 13.5 pixels are 10.125 points.
    EXPECT_NEAR(theme::dialogBodyFont().pointSizeF() * 96.0 / 72.0, 13.5, 1e-9);
    // The text is escaped before it is put into the markup, so < and > show as typed, and a
    // newline becomes a line break.
    EXPECT_EQ(theme::dialogBodyHtml("a<b>\nc"), "<div style=\"line-height:125%;\">a&lt;b&gt;<br>c</div>");
}

TEST(Icons, EveryIconIsAGlyphOfTheBundledFont)
{
    // Loaded first, because the metrics below must measure the bundled font and not a substitute.
    const QString family = icons::ensureFontLoaded();
    ASSERT_FALSE(family.isEmpty());
    const QFontMetrics metrics(icons::font(24));
    for (icons::Icon icon : icons::all()) {
        const QChar glyph = icons::glyph(icon);
        EXPECT_TRUE(metrics.inFont(glyph)) << int(icon);
        const QImage image = icons::pixmap(icon, Qt::white, 24, 2.0).toImage();
        // A size of 24 at a pixel ratio of 2 gives 48 real pixels on each side.
        EXPECT_EQ(image.size(), QSize(48, 48));
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += qAlpha(image.pixel(x, y)) > 128;
        // A glyph can exist in the font and still be blank, so a minimum number of mostly opaque
        // pixels is required as well.
        EXPECT_GT(inked, 20) << int(icon);
    }
}
