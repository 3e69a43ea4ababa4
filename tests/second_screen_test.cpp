// The presentation on another display: the part that opens, places and
// closes it, the window that draws the backdrop there, the tile and the key.
// This program runs on three offscreen displays side by side (A, the primary,
// B and C); a part is told which of them are connected.
#include "painters/scene_painter.h"
#include "screens/editor/home_page.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "screens/editor/menus/home_page_functions_menu_part.h"
#include "screens/editor/second_screen_part.h"
#include "screens/editor/second_screen_window.h"
#include "services/keep_screen_on.h"
#include "services/preference_keys.h"
#include "services/preference_store.h"
#include "support/document_setup.h"
#include "support/fake_editor_page.h"
#include "support/fake_window_manager.h"
#include "support/test_support.h"
#include "ui/bottom_sheet.h"
#include "ui/menu_sheet.h"
#include "ui/menu_tile.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::FakeEditorPage;
using testsupport::waitUntil;

namespace {

// The offscreen platform reads its displays from a file named in the
// platform's name, before the application starts.
const bool kThreeDisplays = [] {
    // The process id keeps test programs that run at the same time from sharing one file.
    // applicationPid() is static, so it works here, while no application object exists yet.
    const QString path = QDir::tempPath() +
                         QStringLiteral("/qb_second_screen_test_%1.json").arg(QCoreApplication::applicationPid());
    QFile file(path);
    // Each x is the sum of the widths to its left, so the displays touch without overlapping: A
    // starts at 0, B at 1280, C at 1280 + 1920 = 3200. The sizes differ, which lets a test tell
    // the displays apart by geometry alone.
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [
            {"name": "A", "x": 0, "y": 0, "width": 1280, "height": 800},
            {"name": "B", "x": 1280, "y": 0, "width": 1920, "height": 1080},
            {"name": "C", "x": 3200, "y": 0, "width": 1280, "height": 720}]})");
    // Closing writes out what is still buffered, so the content is complete before the platform
    // plugin reads it.
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + path).toLocal8Bit());
    // The lambda returns a value only so that it can initialise a constant. That is what makes the
    // block run during static initialisation, ahead of main().
    return true;
}();

// Looks the display up afresh by its name in the configuration above and gives null for a name
// that is not there.
QScreen* display(const char* name)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String(name))
            return screen;
    return nullptr;
}

ShapeItem marker(double x, double y, double size, ShapeType type, uint32_t color)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = color;
    return s;
}

// A part over a fake page on display A with the first `count` displays connected.
struct Second {
    // Members are built in this order and destroyed in reverse: `part` takes references to the
    // ones above it and reads `connected` through its lambda, so it has to stay last.
    FakeEditorPage host;
    testsupport::FakeWindowManager windowManager;
    HomePageFullscreenPart presentation{host.context(), host.keepOn, windowManager,
                                        [] { return std::optional<QSizeF>(); }};
    // The part gets this list through a function, so a test can change it at any time. No real
    // display comes or goes: the test assigns the list first, then calls displayRemoved() or
    // displayAdded() itself to announce the change.
    QList<QScreen*> connected;
    SecondScreenPart part{host.context(), host, host.keepOn, presentation, nullptr, [this] { return connected; }};

    // The application itself has three screens in every test. A count of 2 hands the part A and B,
    // a count of 1 only A, the display the editor is on.
    explicit Second(int count) : connected(QGuiApplication::screens().mid(0, count))
    {
        // EXPECT is used because the ASSERT macros return from the function they are in, which
        // GoogleTest does not support in a constructor.
        EXPECT_TRUE(host.showPage(QSize(1280, 720)));
        EXPECT_EQ(host.widget.screen(), display("A"));
    }

    // The window, once it has painted.
    SecondScreenWindow* shownWindow()
    {
        // A missing window, or one that does not paint in time, is recorded as a failure, but the
        // pointer is returned all the same and may be null. ASSERT cannot stop the test from here,
        // since it needs a function returning void.
        SecondScreenWindow* w = part.window();
        EXPECT_TRUE(w && waitUntil([w] { return w->paints() > 0; }));
        return w;
    }
};

// What the hidden-UI presentation draws on a canvas of `size`: the scene
// without grid or selection, markers 2 in from every edge.
QImage presented(const EditingDocument& doc, QSize size, QSizeF reference)
{
    // The format has to match the one shown() converts to, because QImage counts images of
    // different formats as unequal. The pixels start uninitialised, so a comparison also depends
    // on the scene covering the whole image.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    scene_painter::paintScene(painter, doc.scene(), doc.backgroundImage(),
                              SceneLayout{QSizeF(size), reference, true}, false);
    return image;
}

QImage shown(QWidget* window)
{
    // grab() makes the widget paint itself into a pixmap, so the result does not wait for a
    // pending repaint. It can also run the paint event, so a test that counts paints has to read
    // the counter again afterwards.
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

QWidget* focused()
{
    return QApplication::focusWidget();
}

} // namespace

TEST(SecondScreen, WithTwoDisplaysItCoversTheOtherOneAndHoldsTheScreenOn)
{
    ASSERT_TRUE(kThreeDisplays);
    // The tests below rely on this layout, so a platform that ignored the configuration file is
    // reported here by name rather than as a puzzling geometry mismatch.
    ASSERT_EQ(QGuiApplication::screens().size(), 3) << "the offscreen platform did not take the three displays";
    Second s(2);
    QSignalSpy opened(&s.part, &SecondScreenPart::openChanged);
    // True asks for the chooser even when a display is remembered. With A and B connected there is
    // only one other display, so the part opens on it at once and chooser() stays null.
    s.part.toggle(true);
    ASSERT_TRUE(s.part.isOpen());
    SecondScreenWindow* w = s.shownWindow();
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->geometry(), display("B")->geometry());
    EXPECT_EQ(w->screen(), display("B"));
    EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(s.host.notices.last(), QStringLiteral("Apresentando em B"));
    // Held for the presentation, the user's choice untouched.
    EXPECT_TRUE(s.host.wakeLock.held);
    // The lock can be held for two separate reasons, the user's choice and a running presentation.
    // Only the second applies here, so the lock is held while isOn() stays false.
    EXPECT_FALSE(s.host.keepOn.isOn());
    EXPECT_EQ(s.part.chooser(), nullptr);

    // The part reports itself closed at once, while the window object may be deleted later from
    // the event loop. The QPointer turns null at that moment, which is what the wait below looks
    // for.
    const QPointer<SecondScreenWindow> window(w);
    s.part.toggle(false);
    EXPECT_FALSE(s.part.isOpen());
    EXPECT_FALSE(s.host.wakeLock.held);
    EXPECT_TRUE(waitUntil([&] { return window.isNull(); }));
    // One signal for opening and one for closing.
    EXPECT_EQ(opened.size(), 2);
}

TEST(SecondScreen, WithOneDisplayNothingOpensAndANoticeSaysWhy)
{
    Second s(1);
    EXPECT_FALSE(s.part.isAvailable());
    // Toggling stays allowed when nothing is available: it leaves the part closed and explains
    // itself through a notice.
    s.part.toggle(false);
    EXPECT_FALSE(s.part.isOpen());
    EXPECT_EQ(s.host.notices.last(), QStringLiteral("Conecte outra tela para apresentar nela"));
}

TEST(SecondScreen, WithThreeDisplaysTheUserPicksByKeyboardAndThePickIsRemembered)
{
    Second s(3);
    QSignalSpy chosen(&s.part, &SecondScreenPart::screenChosen);
    s.part.toggle(true);
    MenuSheet* sheet = s.part.chooser();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(s.part.isOpen());
    // Three displays give two entries because A, where the editor is, is not offered. Index 0 is B
    // and index 1 is C in the checks below.
    ASSERT_EQ(sheet->entries().size(), 2);
    EXPECT_EQ(sheet->entries()[0]->accessibleName(), QStringLiteral("B"));
    EXPECT_EQ(sheet->entries()[1]->accessibleName(), QStringLiteral("C"));
    const QList<QLabel*> texts = sheet->entries()[1]->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("1280 × 720"); }));
    // With nothing remembered the focus starts on the first entry. The keys below are sent to
    // whatever has the focus, so they follow the path a keyboard user takes.
    EXPECT_EQ(focused(), sheet->entries()[0]);

    // Esc cancels: nothing opens, nothing is remembered.
    QTest::keyClick(focused(), Qt::Key_Escape);
    // The sheet goes away through the event loop. Waiting for it matters, because a toggle while
    // the chooser is still there closes it instead of opening a new one.
    EXPECT_TRUE(waitUntil([&] { return s.part.chooser() == nullptr; }));
    EXPECT_FALSE(s.part.isOpen());
    EXPECT_EQ(chosen.size(), 0);

    s.part.toggle(true);
    sheet = s.part.chooser();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClick(focused(), Qt::Key_Tab);
    EXPECT_EQ(focused(), sheet->entries()[1]);
    QTest::keyClick(focused(), Qt::Key_Return);
    ASSERT_TRUE(s.part.isOpen());
    EXPECT_EQ(s.part.window()->geometry(), display("C")->geometry());
    ASSERT_EQ(chosen.size(), 1);
    EXPECT_EQ(chosen.first().first().toString(), QStringLiteral("C"));
    // The pick is both announced by the signal and kept in the part. Closing the presentation does
    // not forget it, which the next steps depend on.
    EXPECT_EQ(s.part.rememberedScreen(), QStringLiteral("C"));
    s.part.close();

    // The key goes straight to the remembered display; the menu offers it first.
    s.part.toggle(false);
    ASSERT_TRUE(s.part.isOpen());
    EXPECT_EQ(s.part.window()->geometry(), display("C")->geometry());
    s.part.close();
    s.part.toggle(true);
    ASSERT_NE(s.part.chooser(), nullptr);
    // The entries keep their order, B then C. Being offered first means that the focus starts on
    // C, at index 1.
    EXPECT_EQ(focused(), s.part.chooser()->entries()[1]);
    // The tile or the key again closes the chooser.
    s.part.toggle(false);
    EXPECT_TRUE(waitUntil([&] { return s.part.chooser() == nullptr; }));
    EXPECT_FALSE(s.part.isOpen());
}

// A remembered name that matches no connected display counts as no pick. What follows then depends
// on the number of other displays: with two the chooser appears, with one that display is used
// directly.
TEST(SecondScreen, ARememberedDisplayThatIsNotConnectedFallsBack)
{
    {
        Second s(3);
        s.part.setRememberedScreen(QStringLiteral("HDMI-9"));
        s.part.toggle(false);
        ASSERT_NE(s.part.chooser(), nullptr) << "three displays and none remembered: the user picks";
        EXPECT_EQ(focused(), s.part.chooser()->entries()[0]);
        s.part.chooser()->dismiss();
    }
    {
        Second s(2);
        // C does exist as a screen of this program, but it is not in the list given to the part.
        // This shows that the part goes by its list and not by the application's screens.
        s.part.setRememberedScreen(QStringLiteral("C")); // not connected now
        s.part.toggle(false);
        ASSERT_TRUE(s.part.isOpen());
        EXPECT_EQ(s.part.window()->screen(), display("B"));
        s.part.close();
    }
}

TEST(SecondScreen, UnpluggingItsDisplayClosesItWithANoticeAndPluggingOneInShowsTheTileAgain)
{
    Second s(3);
    QSignalSpy availability(&s.part, &SecondScreenPart::availabilityChanged);
    s.part.setRememberedScreen(QStringLiteral("B"));
    s.part.toggle(false);
    ASSERT_TRUE(s.part.isOpen());

    // Another display going leaves it alone.
    s.connected = {display("A"), display("B")};
    s.part.displayRemoved(display("C"));
    EXPECT_TRUE(s.part.isOpen());
    // Going from three displays to two leaves one to present on, so availability has not changed
    // and no signal is sent. It changes below only when A alone is left, and again when C joins
    // it.
    EXPECT_EQ(availability.size(), 0);

    const QPointer<SecondScreenWindow> window(s.part.window());
    s.connected = {display("A")};
    s.part.displayRemoved(display("B"));
    EXPECT_FALSE(s.part.isOpen());
    // The window may already be deleted or merely hidden at this point, so the pointer is tested
    // before it is used.
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_EQ(s.host.notices.last(),
              QStringLiteral("A outra tela foi desconectada; a apresentação nela foi fechada"));
    EXPECT_FALSE(s.host.wakeLock.held);
    ASSERT_EQ(availability.size(), 1);
    EXPECT_FALSE(availability.last().first().toBool());

    s.connected = {display("A"), display("C")};
    s.part.displayAdded();
    ASSERT_EQ(availability.size(), 2);
    EXPECT_TRUE(availability.last().first().toBool());
}

TEST(SecondScreen, DrawsTheBackdropAsTheHiddenUiPresentationDoes)
{
    Second s(2);
    // This is the editing canvas size that the presentation takes its scale from. The same size is
    // passed to presented() below, or the two pictures would differ in scale.
    s.host.canvas = QSizeF(1280, 632);
    // A grid and a selection, neither of which is presented.
    testsupport::loadInto(s.host.doc, [](Scene& scene) {
        scene.backgroundColor = 0xFF1565C0;
        scene.showGrid = true;
        // On a 1280 by 632 canvas the first marker sits on the corner and the last lies far
        // outside, so the comparison also covers how markers are kept in from the edges.
        scene.shapes = {marker(0, 0, 60, ShapeType::square, 0xFFFFFFFF),
                        marker(600, 300, 120, ShapeType::filledCircleCross, 0xFFF44336),
                        marker(2000, 2000, 80, ShapeType::x, 0xFFFFEB3B)};
    });
    s.host.doc.select(1);
    s.part.toggle(false);
    SecondScreenWindow* w = s.shownWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(shown(w) == presented(s.host.doc, w->size(), QSizeF(1280, 632)));

    // The editing canvas grows: the presentation follows the new scale.
    s.presentation.canvasLaidOut(QSizeF(900, 500));
    // The picture is grabbed directly after the size is reported, so the new reference size has to
    // be in use by then, without a further paint in between.
    EXPECT_TRUE(shown(w) == presented(s.host.doc, w->size(), QSizeF(900, 500)));
    s.part.close();
}

TEST(SecondScreen, AMovingMarkerRepaintsOnlyItsOldAndNewPlace)
{
    Second s(2);
    std::vector<ShapeItem> shapes;
    // The moving marker lies beneath two others.
    shapes.push_back(marker(300, 200, 100, ShapeType::filledCircle, 0xFFFFFFFF));
    shapes.push_back(marker(330, 220, 80, ShapeType::square, 0xFFF44336));
    shapes.push_back(marker(360, 240, 60, ShapeType::cross, 0xFF000000));
    // Fills four rows of ten markers below the moving one, with the types taken in turn. For i =
    // 13 the marker lies at x = 20 + 3 * 120 = 380 and y = 400 + 1 * 50 = 450, with type 1.
    for (int i = 0; i < 40; ++i)
        shapes.push_back(marker(20 + (i % 10) * 120, 400 + (i / 10) * 50, 30, ShapeType(i % 6), 0xFFFFEB3B));
    testsupport::loadShapes(s.host.doc, shapes);
    s.part.toggle(false);
    SecondScreenWindow* w = s.shownWindow();
    ASSERT_NE(w, nullptr);
    EditingDocument& doc = s.host.doc;

    // The first move of a marker draws the layer without it once.
    int paints = w->paints();
    doc.beginShapeGesture(0, true);
    doc.moveShape(0, QPointF(310, 205), 100);
    ASSERT_TRUE(waitUntil([&] { return w->paints() > paints; }));
    // Counted only after the first move has painted, since that move is the one allowed to redraw
    // the layer. A count taken earlier would make the equality after the loop fail.
    const int renders = w->layerRenders();

    for (int step = 1; step <= 5; ++step) {
        const QRect window = w->rect();
        paints = w->paints();
        // Each step moves the marker 7 right and 3 down and makes it 1 larger, so step 5 puts it
        // at (345, 220) with size 105. Old and new place overlap, and their union is only slightly
        // larger than the marker.
        doc.moveShape(0, QPointF(310 + step * 7, 205 + step * 3), 100 + step);
        ASSERT_TRUE(waitUntil([&] { return w->paints() > paints; }));
        // The bounding rectangle joins all painted parts, so a stray repaint elsewhere would widen
        // it. The limit of 200 leaves room for the marker and its small move, yet fails for a
        // repaint of the 1920 by 1080 window.
        const QRect painted = w->lastPaintedRegion().boundingRect();
        EXPECT_FALSE(painted.isEmpty());
        // The marker is about 150 px wide on this display: old and new place only.
        EXPECT_LT(painted.width(), 200) << "step " << step;
        EXPECT_LT(painted.height(), 200) << "step " << step;
        EXPECT_TRUE(window.contains(painted));
    }
    EXPECT_EQ(w->layerRenders(), renders) << "the cached layer stays during the drag";
    // The marker beneath the others stays beneath them.
    EXPECT_TRUE(shown(w) == presented(doc, w->size(), s.host.editingCanvasSize()));

    // Changes nothing here draws leave the window alone.
    paints = w->paints();
    doc.select(std::nullopt);
    doc.setShowGrid(true);
    // Repaints are posted to the event loop. Without running it, the check below would pass even
    // if one of the two changes had asked for a repaint.
    QCoreApplication::processEvents();
    EXPECT_EQ(w->paints(), paints);

    // A colour repaints everything.
    doc.chooseBackgroundColor(0xFF6A1B9A);
    ASSERT_TRUE(waitUntil([&] { return w->paints() > paints; }));
    EXPECT_EQ(w->lastPaintedRegion().boundingRect(), w->rect());
    EXPECT_TRUE(shown(w) == presented(doc, w->size(), s.host.editingCanvasSize()));
    s.part.close();
}

TEST(SecondScreen, ThePointerGoesAfterASecondWithoutMovement)
{
    Second s(2);
    s.part.toggle(false);
    SecondScreenWindow* w = s.shownWindow();
    ASSERT_NE(w, nullptr);
    // Time moves only through the fake clock, so the limit can be checked to the millisecond:
    // still visible at 999, hidden at 1000.
    s.host.clock.advance(999ms);
    EXPECT_FALSE(w->isCursorHidden());
    s.host.clock.advance(1ms);
    EXPECT_TRUE(w->isCursorHidden());
    EXPECT_EQ(w->cursor().shape(), Qt::BlankCursor);

    // The event is sent straight to the window, so no real pointer is involved. The same event, at
    // the same position, is sent again below and still restarts the second.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 50), w->mapToGlobal(QPointF(50, 50)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    EXPECT_FALSE(w->isCursorHidden());
    EXPECT_NE(w->cursor().shape(), Qt::BlankCursor);
    s.host.clock.advance(600ms);
    QApplication::sendEvent(w, &move);
    s.host.clock.advance(600ms);
    EXPECT_FALSE(w->isCursorHidden()) << "moved 600 ms ago";
    // By now 1200 ms have passed since the first move but only 600 since the latest one. Another
    // 400 complete the second after that latest move.
    s.host.clock.advance(400ms);
    EXPECT_TRUE(w->isCursorHidden());
    s.part.close();
}

TEST(SecondScreen, EscShiftF11OrTheWindowSystemCloseIt)
{
    Second s(2);
    struct Way {
        const char* what;
        std::function<void(SecondScreenWindow*)> close;
    };
    const Way ways[] = {
        {"Esc", [](SecondScreenWindow* w) { QTest::keyClick(w, Qt::Key_Escape); }},
        {"Shift+F11", [](SecondScreenWindow* w) { QTest::keyClick(w, Qt::Key_F11, Qt::ShiftModifier); }},
        {"close request", [](SecondScreenWindow* w) { w->close(); }},
    };
    // All ways run on the same part, so each pass also shows that the previous close left it ready
    // to open again.
    for (const Way& way : ways) {
        s.part.toggle(false);
        ASSERT_TRUE(s.part.isOpen()) << way.what;
        SecondScreenWindow* w = s.part.window();
        // Both keys come before the real way of closing, so a window that closed on just any key
        // would fail at the check that follows them.
        QTest::keyClick(w, Qt::Key_F11); // F11 alone is not for this window
        QTest::keyClick(w, Qt::Key_A);
        EXPECT_TRUE(s.part.isOpen()) << way.what;
        way.close(w);
        EXPECT_FALSE(s.part.isOpen()) << way.what;
        EXPECT_FALSE(s.host.wakeLock.held) << way.what;
    }
}

TEST(SecondScreen, TheTileFollowsTheDisplaysAndOpensIt)
{
    // The menu reaches the part through its host, while the part needs the host to be built. The
    // pointer starts null and is set once the part exists, before the menu is created.
    struct Host : FakeEditorPage {
        SecondScreenPart* part = nullptr;
        SecondScreenPart* secondScreen() override { return part; }
    };
    Host host;
    ASSERT_TRUE(host.showPage(QSize(1280, 720)));
    testsupport::FakeWindowManager windowManager;
    HomePageFullscreenPart presentation(host.context(), host.keepOn, windowManager,
                                        [] { return std::optional<QSizeF>(); });
    QList<QScreen*> connected{display("A"), display("B")};
    SecondScreenPart part(host.context(), host, host.keepOn, presentation, nullptr, [&] { return connected; });
    host.part = &part;
    HomePageFunctionsMenuPart menu(host.context(), host, host, host, host.keepOn);

    // Searches by accessible name and also finds a hidden tile. The last check of this test needs
    // that, because with one display the tile is still in the sheet and merely not visible.
    auto tileOf = [](BottomSheet* sheet) {
        for (MenuTile* tile : sheet->findChildren<MenuTile*>())
            if (tile->accessibleName() == QStringLiteral("Apresentar em outra tela"))
                return tile;
        return static_cast<MenuTile*>(nullptr);
    };
    BottomSheet* sheet = menu.openFunctionsMenu();
    MenuTile* tile = tileOf(sheet);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(testsupport::isFullyShown(tile));
    EXPECT_EQ(tile->toolTip(), QStringLiteral("Apresentar em outra tela (Shift+F11)"));
    EXPECT_EQ(tile->labelLines(), (QStringList{"Outra", "tela"})) << "the label is not cut";
    EXPECT_FALSE(tile->isActive());

    // Unplugged while the menu is open: the tile goes and the row closes up.
    connected = {display("A")};
    // The menu stays open across both calls, so the same tile object has to follow the part's
    // availability, first hiding and then coming back.
    part.displayRemoved(display("B"));
    EXPECT_FALSE(tile->isVisible());
    connected = {display("A"), display("B")};
    part.displayAdded();
    EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(testsupport::isFullyShown(tile));

    tile->click();
    // Using the tile finishes the sheet, so the second half opens a new menu and looks its tile up
    // again instead of reusing the old pointer.
    EXPECT_TRUE(sheet->isFinished());
    ASSERT_TRUE(part.isOpen());
    EXPECT_EQ(part.window()->screen(), display("B"));

    // Open: the tile shows the active look and closes it.
    sheet = menu.openFunctionsMenu();
    tile = tileOf(sheet);
    ASSERT_NE(tile, nullptr);
    EXPECT_TRUE(tile->isActive());
    tile->click();
    EXPECT_FALSE(part.isOpen());

    // With one display the menu has no such tile to show.
    connected = {display("A")};
    // The presentation is already closed here, so this removal changes only whether one could be
    // opened.
    part.displayRemoved(display("B"));
    sheet = menu.openFunctionsMenu();
    EXPECT_FALSE(tileOf(sheet)->isVisible());
    sheet->dismiss();
    part.shutdown();
}

// The choice and the hold are two independent reasons for one lock, which is let go only when
// neither is left. The steps end them in both orders and then both at once.
TEST(KeepScreenOnHold, APresentationHoldsTheLockWithoutChangingTheChoice)
{
    FakeEditorPage::FakeWakeLock lock;
    KeepScreenOn keep(lock);
    QSignalSpy changed(&keep, &KeepScreenOn::changed);

    EXPECT_TRUE(keep.holdForPresentation(true).ok());
    EXPECT_TRUE(lock.held);
    EXPECT_FALSE(keep.isOn());
    // Turning the choice on and off again keeps the hold.
    EXPECT_TRUE(keep.set(true).ok());
    EXPECT_TRUE(keep.set(false).ok());
    EXPECT_FALSE(keep.isOn());
    EXPECT_TRUE(lock.held);
    EXPECT_TRUE(keep.holdForPresentation(false).ok());
    EXPECT_FALSE(lock.held);

    // With the choice on, the end of the hold keeps the lock.
    keep.set(true);
    keep.holdForPresentation(true);
    keep.holdForPresentation(false);
    EXPECT_TRUE(lock.held);
    EXPECT_TRUE(keep.isOn());
    // Only the choice is announced: on, off and on again make three signals. Taking and ending the
    // hold add none.
    EXPECT_EQ(changed.size(), 3);

    // The editor closing lets go of both.
    keep.holdForPresentation(true);
    keep.releaseForClose();
    EXPECT_FALSE(lock.held);
    EXPECT_FALSE(keep.isHeldForPresentation());

    // The lock was released just above, so this hold has to acquire it again. The failure comes
    // back to the caller as the error text of the lock itself.
    lock.failing = true;
    EXPECT_EQ(keep.holdForPresentation(true).error(), QStringLiteral("sem serviço"));
}

// The whole page: Shift+F11, the chooser, the stored pick and the close.
TEST(SecondScreenPage, ShiftF11PicksStoresAndThePageClosesIt)
{
    QTemporaryDir folders;
    const QString prefs = folders.filePath(QStringLiteral("prefs"));
    testsupport::FakeWindowManager windowManager;
    FakeEditorPage::FakeWakeLock wakeLock;
    // Builds a new environment for each page over the same folder and fakes, so that the second
    // page starts from what the first one stored.
    auto environment = [&] {
        HomePageEnvironment e;
        e.preferencesFolder = prefs;
        e.documentsFolder = folders.filePath(QStringLiteral("docs"));
        e.windowManager = &windowManager;
        e.wakeLock = &wakeLock;
        return e;
    };
    // Reads through a store of its own, opened on the folder at the time of the call, so it sees
    // what was written there and not what a page holds in memory.
    auto storedPick = [&]() -> PreferenceRead<QString> {
        PreferenceStore store(prefs);
        store.open();
        return store.readString(QString::fromLatin1(prefkeys::presentationScreen.name));
    };

    // Declared outside the block because it has to outlive the page, whose destruction at the end
    // of the block is what should close the window.
    QPointer<SecondScreenWindow> window;
    {
        MyHomePage page(std::nullopt, nullptr, environment());
        page.resize(1000, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        ASSERT_EQ(page.screen(), display("A"));
        SecondScreenPart* part = page.secondScreen();
        ASSERT_NE(part, nullptr);

        QTest::keyClick(&page, Qt::Key_F11, Qt::ShiftModifier);
        ASSERT_NE(part->chooser(), nullptr) << "three displays, none remembered";
        EXPECT_FALSE(page.isUiHidden()) << "Shift+F11 is not the editor's own presentation";
        QTest::keyClick(focused(), Qt::Key_Return);
        ASSERT_TRUE(part->isOpen());
        EXPECT_EQ(part->window()->screen(), display("B"));
        EXPECT_TRUE(wakeLock.held);

        // The key goes to the editor and not to the presentation window, so this is the editor's
        // own shortcut closing what it opened.
        QTest::keyClick(&page, Qt::Key_F11, Qt::ShiftModifier);
        EXPECT_FALSE(part->isOpen());
        QTest::keyClick(&page, Qt::Key_F11, Qt::ShiftModifier);
        ASSERT_TRUE(part->isOpen()) << "straight to the remembered display";
        EXPECT_EQ(part->window()->screen(), display("B"));
        window = part->window();
    }
    EXPECT_TRUE(waitUntil([&] { return window.isNull() || !window->isVisible(); }))
        << "closing the editor closes it";
    // Checked after the page is gone, so anything it writes while closing is included.
    EXPECT_EQ(storedPick().value, QStringLiteral("B"));

    // The next start knows the pick.
    MyHomePage page(std::nullopt, nullptr, environment());
    EXPECT_EQ(page.secondScreen()->rememberedScreen(), QStringLiteral("B"));
}

// The key holds a number where the page expects text. The page then behaves as if nothing were
// remembered, but it must not replace the stored value unless the user makes a pick.
TEST(SecondScreenPage, AStoredPickThatCannotBeReadIsKept)
{
    QTemporaryDir folders;
    const QString prefs = folders.filePath(QStringLiteral("prefs"));
    {
        // The inner block ends this store before the page opens the same folder.
        PreferenceStore store(prefs);
        ASSERT_TRUE(store.open().ok());
        ASSERT_TRUE(store.writeInt(QString::fromLatin1(prefkeys::presentationScreen.name), 7).ok());
    }
    testsupport::FakeWindowManager windowManager;
    FakeEditorPage::FakeWakeLock wakeLock;
    HomePageEnvironment e;
    e.preferencesFolder = prefs;
    e.documentsFolder = folders.filePath(QStringLiteral("docs"));
    e.windowManager = &windowManager;
    e.wakeLock = &wakeLock;
    {
        MyHomePage page(std::nullopt, nullptr, e);
        page.resize(1000, 700);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        EXPECT_EQ(page.secondScreen()->rememberedScreen(), std::nullopt);
        // Opened and closed without a pick; the page saves as it closes.
        QTest::keyClick(&page, Qt::Key_F11, Qt::ShiftModifier);
        // Three displays and no usable pick bring up the chooser. Leaving it with Esc picks
        // nothing, so the save below has nothing new to store for this key.
        ASSERT_NE(page.secondScreen()->chooser(), nullptr);
        QTest::keyClick(focused(), Qt::Key_Escape);
        page.saveConfig();
    }
    PreferenceStore store(prefs);
    store.open();
    // Read back as a number, so the check covers the type of the stored value as well as the 7
    // itself.
    const PreferenceRead<qint64> kept = store.readInt(QString::fromLatin1(prefkeys::presentationScreen.name));
    EXPECT_EQ(kept.value, 7);
}
