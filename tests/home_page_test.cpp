/*
 * Drives a whole MyHomePage with synthetic mouse, touch and key events, then checks the outcome in
 * the document, in the painted pixels, in the notice texts and in the fake window manager. Each
 * test calls open() first, because the other fixture helpers dereference the page it creates.
 * Scenes are then put into the document directly, and events are aimed through markerRectOnCanvas,
 * so the tests follow the canvas's current view instead of fixed pixel positions. Window changes
 * are asynchronous, so tests that depend on them poll with waitUntil; layout changes need only a
 * processEvents call.
 */
#include "core/selection_geometry.h"
#include "editor/editing_document.h"
#include "painters/scene_export_renderer.h"
#include "screens/editor/editor_canvas.h"
#include "screens/editor/home_page.h"
#include "screens/editor/home_page_fullscreen_part.h"
#include "screens/editor/title_bar.h"
#include "services/wake_lock.h"
#include "support/document_setup.h"
#include "support/fake_window_manager.h"
#include "support/logged_warnings.h"
#include "support/test_support.h"
#include "ui/modal_overlay.h"
#include "ui/notices.h"
#include "ui/round_icon_button.h"

#include <QPointingDevice>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using testsupport::waitUntil;

namespace {

// Stands in for the platform's wake lock with a plain flag, so acquiring and releasing succeed at
// once and nothing outside the process changes.
class NoWakeLock : public WakeLock {
public:
    bool held = false;
    Status acquire() override
    {
        held = true;
        return Status::success();
    }
    Status release() override
    {
        held = false;
        return Status::success();
    }
    bool isHeld() const override { return held; }
};

// The position is the marker's top-left corner: the resize tests hold it still while the
// bottom-right handle is dragged. Fields not set here keep their ShapeItem defaults, so two calls
// with the same arguments give equal items, which the reload test relies on.
ShapeItem marker(double x, double y, double size = 60, ShapeType type = ShapeType::square,
                 uint32_t color = 0xFFFFFFFF)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = color;
    return s;
}

// A page in its own window, over temporary folders and fake platform services.
class PageFixture : public ::testing::Test {
protected:
    QTemporaryDir folders;
    testsupport::FakeWindowManager windowManager;
    NoWakeLock wakeLock;
    // Declared last, so it is destroyed first: the page still has its folders, window manager and
    // wake lock while it closes. Moving it above them would leave the page with dangling pointers
    // during its destruction.
    std::unique_ptr<MyHomePage> page;

    // Both folders lie under the fixture's one temporary directory, so a second open() in the same
    // test reads what the first page wrote, while another test starts empty.
    HomePageEnvironment environment()
    {
        HomePageEnvironment e;
        e.preferencesFolder = folders.filePath(QStringLiteral("prefs"));
        e.documentsFolder = folders.filePath(QStringLiteral("docs"));
        e.windowManager = &windowManager;
        e.wakeLock = &wakeLock;
        return e;
    }

    // The new page is constructed before the assignment destroys an old one. A test that reopens
    // must therefore call page.reset() first, or the new page would load before the old one has
    // closed.
    MyHomePage& open(QSize size = QSize(1000, 700))
    {
        page = std::make_unique<MyHomePage>(std::nullopt, nullptr, environment());
        page->resize(size);
        page->show();
        // The drags go through windowHandle() and the geometry checks need a finished layout, so
        // the window has to be on screen before a test goes on.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page.get()));
        QCoreApplication::processEvents();
        return *page;
    }

    EditingDocument& doc() { return page->document(); }
    EditorCanvas& canvas() { return *page->canvas(); }
    // The offset is a fraction of the marker's rectangle, not pixels: {0.5, 0.5} is the centre and
    // {0, 0} the top-left corner. In an unscaled view a 60-pixel marker at (100, 100) gives (130,
    // 130).
    QPoint at(int index, QPointF offset = {0.5, 0.5})
    {
        const QRectF r = markerRectOnCanvas(doc(), index, canvas().view());
        return (r.topLeft() + QPointF(r.width() * offset.x(), r.height() * offset.y())).toPoint();
    }
    QString notice() { return NoticeHost::of(page.get())->currentText(); }

    // A canvas point in the page's (and its window's) coordinates.
    QPoint onPage(QPointF canvasPoint) { return canvas().mapTo(page.get(), canvasPoint).toPoint(); }
    // A drag through the window, so that whatever widget lies under the
    // pointer gets it, as from a real mouse; canvas coordinates.
    void mouseDrag(QPointF from, QPointF by, int steps = 4)
    {
        QWindow* window = page->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, onPage(from));
        // Each move covers an equal share of the way, so a drag by (40, 20) in four steps passes
        // (10, 5), (20, 10) and (30, 15) before the full distance. With zero steps the loop is
        // skipped, nothing is divided by zero, and a drag by {0, 0} becomes a plain click.
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(window, onPage(from + by * (double(i) / steps)));
        QTest::mouseRelease(window, Qt::LeftButton, {}, onPage(from + by));
    }
    // The same with one finger on a touch screen.
    void touchDrag(QPointF from, QPointF by, int steps = 4)
    {
        // Static, so one touch device is registered once and shared by every drag in the process.
        static QPointingDevice* screen = QTest::createTouchDevice();
        QWindow* window = page->windowHandle();
        // The sequence object is a temporary that sends its event when it is destroyed at the end
        // of the statement. Press, moves and release thus arrive as separate events, and the
        // constant point id 0 ties them to one finger.
        QTest::touchEvent(window, screen).press(0, onPage(from));
        for (int i = 1; i <= steps; ++i)
            QTest::touchEvent(window, screen).move(0, onPage(from + by * (double(i) / steps)));
        QTest::touchEvent(window, screen).release(0, onPage(from + by));
        QCoreApplication::processEvents();
    }
};

// Gives a grabbed pixmap and an RGB32 export the same format, with alpha 0xFF for opaque pixels,
// so pixel values can be compared directly with each other and with constants such as 0xFFFF5252.
QImage toArgb(const QImage& image)
{
    return image.convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// The start-up maximises the window in three tries; a request that fails is
// logged with its reason, and the others are still made.
TEST_F(PageFixture, StartUpWindowRequestsThatFailAreLoggedWithTheirReason)
{
    // Has to exist before open(), because the warnings it collects are raised during start-up.
    testsupport::LoggedWarnings warnings;
    windowManager.failing = {"maximize", "focus"};
    open();
    // The tries are spread over time, so the test polls for the third one. The three "show"
    // requests below prove that a failed "maximize" does not cut a try short.
    ASSERT_TRUE(testsupport::waitUntil([&] { return windowManager.requestNames().count("maximize") == 3; }));
    EXPECT_EQ(windowManager.requestNames().count("show"), 3);
    EXPECT_TRUE(warnings.any({"maximize", "maximize failed"})) << warnings.texts().join('\n').toStdString();
    EXPECT_TRUE(warnings.any({"focus", "focus failed"}));
    EXPECT_TRUE(page->isPageOpen());
}

TEST_F(PageFixture, CanvasShowsExactlyWhatTheExportDraws)
{
    open();
    const QByteArray background = testsupport::qtPng(testsupport::solidImage(30, 60, QColor(200, 40, 40)));
    testsupport::loadBackgroundBytes(doc(), background);
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3; });
    std::vector<ShapeItem> shapes;
    // Covers six shape types with growing positions and sizes, and takes 16 off the green channel
    // each time. The last one, k = 5, sits at (590, 235) with size 110 and colour 0xFFFF9B3B.
    for (int k = 0; k < 6; ++k)
        shapes.push_back(marker(40 + 110 * k, 60 + 35 * k, 50 + 12 * k, ShapeType(k), 0xFFFFEB3B - 0x1000 * k));
    testsupport::loadShapes(doc(), shapes);
    QCoreApplication::processEvents();

    page->controlColumn()->hide(); // the buttons float above the scene
    const QImage screen = toArgb(canvas().grab().toImage());
    ExportCanvas exportCanvas;
    // The export gets its sizes from the live page, so both drawings start from the same geometry
    // and can be expected to match pixel for pixel.
    exportCanvas.canvasSize = QSizeF(canvas().size());
    exportCanvas.windowSize = QSizeF(page->size());
    exportCanvas.referenceSize = page->referenceCanvasSize();
    const std::optional<QSize> pixels = exportRenderPixelSize(exportCanvas);
    ASSERT_TRUE(pixels);
    const auto renderer = SceneBandRenderer::prepare(doc().scene(), exportCanvas, *pixels, false);
    ASSERT_TRUE(renderer);
    // QImage leaves new pixels uninitialised, so the comparison below also requires render() to
    // write every one of them. The image has the full export size, so a single call has to draw
    // the whole scene.
    std::optional<QImage> exported = QImage(*pixels, QImage::Format_RGB32);
    ASSERT_TRUE(renderer->render(*exported, 0));
    // Must hold before the loop, which walks the screen image's coordinates and reads both images
    // at them.
    ASSERT_EQ(screen.size(), exported->size());
    const QImage other = toArgb(*exported);
    int differing = 0;
    for (int y = 0; y < screen.height(); ++y)
        for (int x = 0; x < screen.width(); ++x)
            if (screen.pixel(x, y) != other.pixel(x, y)) {
                // Only the first three differences are printed with their values; the counter
                // still takes in all of them.
                if (differing < 3)
                    ADD_FAILURE() << x << "," << y << " " << std::hex << screen.pixel(x, y) << " vs "
                                  << other.pixel(x, y);
                ++differing;
            }
    EXPECT_EQ(differing, 0);
}

TEST_F(PageFixture, LayoutFollowsTheWindowAndTheUndoButtonFollowsTheHistory)
{
    open(QSize(1000, 700));
    EXPECT_EQ(page->titleBar()->height(), MyHomePage::kTallTitleBarHeight);
    EXPECT_EQ(canvas().geometry().top(), MyHomePage::kTallTitleBarHeight);
    EXPECT_EQ(page->controlColumn()->x(), MyHomePage::kControlColumnLeft);
    EXPECT_FALSE(page->undoButton()->isVisible());
    EXPECT_EQ(page->referenceCanvasSize(), QSizeF(canvas().size()));

    // 899 is narrow enough for the short title bar, while the 1000 used above gives the tall one.
    page->resize(899, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(page->titleBar()->height(), MyHomePage::kShortTitleBarHeight);

    testsupport::loadShapes(doc(), {marker(100, 100)});
    // Loading shapes adds no undo step, so this removal is the only one. One click on the button
    // empties the history, which is why the button must be hidden again afterwards.
    doc().removeShape(0, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(page->undoButton()->isVisible());
    QTest::mouseClick(page->undoButton(), Qt::LeftButton);
    EXPECT_EQ(doc().shapeCount(), 1);
    // Notices are compared word for word with the Portuguese text shown to the user, so rewording
    // one in the program means changing it here too.
    EXPECT_EQ(notice(), "Ação desfeita");
    EXPECT_FALSE(page->undoButton()->isVisible());
}

TEST_F(PageFixture, MouseSelectsDragsResizesAndDeletesMarkers)
{
    open();
    testsupport::loadShapes(doc(), {marker(100, 100), marker(400, 300)});
    QCoreApplication::processEvents();

    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, at(1));
    EXPECT_EQ(doc().selectedIndex(), 1);
    // An empty spot, clear of both markers: a click there drops the selection.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, QPoint(800, 500));
    EXPECT_EQ(doc().selectedIndex(), std::nullopt);

    // A drag of the first marker, in several moves: one undo step. Once it
    // runs, each move is one change of the document, and the page around the
    // canvas is not laid out again.
    const int rendersBefore = canvas().layerRenders();
    int changes = 0;
    QObject::connect(&doc(), &EditingDocument::changed, page.get(), [&] { ++changes; });
    QPoint p = at(0);
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, p);
    quint64 relayoutsWhileMoving = 0;
    int changesWhileMoving = 0;
    // Ten moves of (5, 3) add up to (50, 30), which takes the marker from (100, 100) to the
    // expected (150, 130). The first move is left out of the counters, so nine changes are
    // expected for the other nine.
    for (int i = 0; i < 10; ++i) {
        p += QPoint(5, 3);
        const quint64 relayouts = page->relayoutCount();
        const int changesBefore = changes;
        QTest::mouseMove(&canvas(), p);
        // Forces a paint for each move. Left to the event loop, several updates could merge into
        // one paint, and the limit on layer renders below would prove little.
        canvas().repaint();
        QCoreApplication::processEvents();
        if (i > 0) { // the first move starts the drag: the selection and the undo button change
            relayoutsWhileMoving += page->relayoutCount() - relayouts;
            changesWhileMoving += changes - changesBefore;
        }
    }
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, p);
    EXPECT_EQ(relayoutsWhileMoving, 0u);
    EXPECT_EQ(changesWhileMoving, 9);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(150, 130));
    EXPECT_EQ(doc().selectedIndex(), 0);
    EXPECT_EQ(doc().history().undoCount(), 1);
    EXPECT_LE(canvas().layerRenders() - rendersBefore, 2) << "the resting markers are drawn once, not per move";

    // The bottom-right handle grows it with the top-left corner held.
    const QRectF r = markerRectOnCanvas(doc(), 0, canvas().view());
    QPoint corner = r.bottomRight().toPoint();
    QTest::mousePress(&canvas(), Qt::LeftButton, {}, corner);
    QTest::mouseMove(&canvas(), corner + QPoint(10, 10));
    QTest::mouseMove(&canvas(), corner + QPoint(20, 20));
    QTest::mouseRelease(&canvas(), Qt::LeftButton, {}, corner + QPoint(20, 20));
    // The size grows by the drag projected on the diagonal, (dx + dy) / √2. For (20, 20) that is
    // 40 / √2, about 28.3, so 60 becomes about 88.3.
    EXPECT_NEAR(doc().shapeAt(0).size, 60 + 40 / std::sqrt(2.0), 1.0);
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(150, 130));

    // The red button removes it.
    const QRectF now = markerRectOnCanvas(doc(), 0, canvas().view());
    // Two pixels inside the top-right corner is still within the delete button, so this press
    // removes the marker and does not start a drag.
    QTest::mouseClick(&canvas(), Qt::LeftButton, {}, (now.topRight() + QPointF(-2, 2)).toPoint());
    EXPECT_EQ(doc().shapeCount(), 1);
    EXPECT_EQ(notice(), "Forma removida");
}

TEST_F(PageFixture, SmallMarkersMoveWithTheMouseAndKeepTheTouchHandles)
{
    open();
    // At these sizes the handles' touch areas cover the whole marker: 44 pixels centred on a
    // corner reach 22 inwards, and the centre of even the 40-pixel marker is only 20 away from it.
    // A mouse press on the body must move the marker all the same.
    for (double size : {20.0, 30.0, 40.0}) {
        testsupport::loadShapes(doc(), {marker(300, 300, size)});
        doc().select(0);
        QCoreApplication::processEvents();
        const QRectF r = markerRectOnCanvas(doc(), 0, canvas().view());
        // The body moves...
        mouseDrag(r.center(), {40, 20});
        EXPECT_EQ(doc().shapeAt(0).position, QPointF(340, 320)) << size;
        EXPECT_EQ(doc().shapeAt(0).size, size) << size;
        // ... the handle's visible circle resizes ...
        const QRectF moved = markerRectOnCanvas(doc(), 0, canvas().view());
        // Three pixels outside the corner misses the body but hits the drawn circle. The drag by
        // (10, 10) adds 20 / √2, about 14.1, so a marker of 20 becomes about 34.1.
        mouseDrag(moved.bottomRight() + QPointF(3, 3), {10, 10});
        EXPECT_NEAR(doc().shapeAt(0).size, size + 20 / std::sqrt(2.0), 0.5) << size;
        EXPECT_EQ(doc().shapeAt(0).position, QPointF(340, 320)) << size;
        // ... and a finger still finds the handle anywhere in its 44 x 44 area.
        const double grown = doc().shapeAt(0).size;
        const QRectF now = markerRectOnCanvas(doc(), 0, canvas().view());
        // 18 pixels out is well beyond the corner but within the 22 the touch area reaches. The
        // finger's drag adds another 14.1 to the size the mouse drag left.
        touchDrag(now.bottomRight() + QPointF(18, 18), {10, 10});
        EXPECT_NEAR(doc().shapeAt(0).size, grown + 20 / std::sqrt(2.0), 0.5) << size;
    }
}

TEST_F(PageFixture, SelectionReachesOverTheTitleBarAndWorksThere)
{
    open();
    // At y = 0 the marker touches the canvas's top edge, so its upper handles and delete button
    // stick out over the title bar. Negative canvas coordinates below are points on that bar.
    testsupport::loadShapes(doc(), {marker(200, 0, 60)});
    doc().select(0);
    QCoreApplication::processEvents();
    const QRectF r = markerRectOnCanvas(doc(), 0, canvas().view());

    // The top handles and the delete button are drawn over the bar.
    const QImage shot = toArgb(page->grab().toImage());
    const QPoint handleTop = onPage(r.topLeft() + QPointF(0, -5));
    EXPECT_EQ(shot.pixel(handleTop), 0xFFFFFFFFu) << "the handle's white circle";
    const QPoint buttonTop = onPage(QPointF(r.right() - 2, -6));
    EXPECT_EQ(shot.pixel(buttonTop), 0xFFFF5252u) << "the red delete button";
    EXPECT_EQ(shot.pixel(onPage(QPointF(950, -5))), TitleBar::kBackground) << "the bar elsewhere";

    // A press on the bar away from them leaves the selection alone.
    mouseDrag(QPointF(950, -5), {0, 0}, 0);
    EXPECT_EQ(doc().selectedIndex(), 0);

    // The part of the top-left handle above the canvas resizes.
    mouseDrag(r.topLeft() + QPointF(0, -5), {-10, -10});
    // Dragging the top-left handle outwards by (10, 10) grows the marker from 60 to about 74.1 and
    // moves its left edge from 200 to about 185.9. The right edge stays at 260.
    EXPECT_NEAR(doc().shapeAt(0).size, 60 + 20 / std::sqrt(2.0), 0.5);
    EXPECT_NEAR(doc().shapeAt(0).position.x(), 200 - 20 / std::sqrt(2.0), 0.5);
    // One step, from the resize alone: the earlier press on the bar must not have recorded any.
    EXPECT_EQ(doc().history().undoCount(), 1);

    // The part of the delete button above the canvas removes the marker.
    const QRectF now = markerRectOnCanvas(doc(), 0, canvas().view());
    // Makes sure the point pressed next really lies above the canvas; otherwise the click would
    // pass without testing the part over the bar.
    ASSERT_LT(now.top() - SelectionGeometry::kDeleteButtonOffset + 3, 0);
    mouseDrag(QPointF(now.right() - 2, now.top() - SelectionGeometry::kDeleteButtonOffset + 3), {0, 0}, 0);
    EXPECT_EQ(doc().shapeCount(), 0);
    EXPECT_EQ(notice(), "Forma removida");
}

TEST_F(PageFixture, HiddenMarkersTakeNoKeys)
{
    open();
    ShapeItem hidden = marker(300, 100);
    hidden.isHidden = true;
    testsupport::loadShapes(doc(), {marker(100, 100), hidden, marker(500, 100)});
    canvas().setFocus();
    // Tab passes over it.
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    // The first Tab selects marker 0 and the second skips hidden marker 1. The next Tab wraps from
    // the last marker to the first, and Backtab wraps the other way.
    EXPECT_EQ(doc().selectedIndex(), 2);
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    EXPECT_EQ(doc().selectedIndex(), 0);
    QTest::keyClick(&canvas(), Qt::Key_Backtab);
    EXPECT_EQ(doc().selectedIndex(), 2);

    // Chosen in the layers menu, it still neither moves nor goes, and the user is told why.
    doc().select(1);
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Up, Qt::Key_Delete, Qt::Key_Backspace}) {
        QTest::keyClick(&canvas(), key);
        EXPECT_EQ(doc().shapeCount(), 3) << key;
        // Compares the whole item with the copy made before loading, so a change to any compared
        // field would show, not just a new position.
        EXPECT_EQ(doc().shapeAt(1), hidden) << key;
        EXPECT_EQ(notice(), "Forma oculta: mostre-a em Camadas para movê-la ou removê-la") << key;
    }
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PageFixture, ArrowsStepFromGridLineToGridLineWhileSnapping)
{
    open();
    // Starts off the grid on both axes. With a spacing of 16 the first Right lands on x = 64, the
    // next line after 50, and also pulls y from 37 to 32, the nearest line. Later keys move one
    // line each, and Shift does not lengthen the step.
    testsupport::loadShapes(doc(), {marker(50, 37)});
    testsupport::loadInto(doc(), [&](Scene& s) { s.snapToGrid = true; });
    testsupport::loadInto(doc(), [&](Scene& s) { s.gridSize = 16; });
    doc().select(0);
    canvas().setFocus();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        QPointF expected;
    } steps[] = {
        {Qt::Key_Right, {}, {64, 32}}, {Qt::Key_Right, Qt::ShiftModifier, {80, 32}}, {Qt::Key_Left, {}, {64, 32}},
        {Qt::Key_Down, {}, {64, 48}},  {Qt::Key_Up, Qt::ShiftModifier, {64, 32}},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&canvas(), step.key, step.modifiers);
        EXPECT_EQ(doc().shapeAt(0).position, step.expected) << step.key;
    }
    EXPECT_EQ(doc().history().undoCount(), 1) << "one burst, one undo step";
}

TEST_F(PageFixture, KeysEditTheSelectedMarker)
{
    open();
    testsupport::loadShapes(doc(), {marker(100, 100), marker(300, 100)});
    canvas().setFocus();
    QTest::keyClick(&canvas(), Qt::Key_Tab);
    EXPECT_EQ(doc().selectedIndex(), 0);
    QTest::keyClick(&canvas(), Qt::Key_Right);
    QTest::keyClick(&canvas(), Qt::Key_Right);
    QTest::keyClick(&canvas(), Qt::Key_Down, Qt::ShiftModifier);
    // Without snapping an arrow moves by 1 and Shift makes it 16: two Rights give 102, and one
    // Shift+Down gives 116.
    EXPECT_EQ(doc().shapeAt(0).position, QPointF(102, 116));
    EXPECT_EQ(doc().history().undoCount(), 1) << "one burst, one undo step";
    QTest::keyClick(&canvas(), Qt::Key_Delete);
    EXPECT_EQ(doc().shapeCount(), 1);
    // The marker count follows the history: 2 after the undo, then 1 again after Ctrl+Shift+Z has
    // redone the deletion.
    QTest::keyClick(&canvas(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(doc().shapeCount(), 2);
    QTest::keyClick(&canvas(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(doc().shapeCount(), 1);
    QTest::keyClick(&canvas(), Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(doc().shapeCount(), 1) << "nothing left to redo";
}

TEST_F(PageFixture, DoubleClickPresentsTheSceneAndF11ComesBack)
{
    open();
    testsupport::loadShapes(doc(), {marker(100, 100)});
    doc().select(0);
    // Away from the marker at (100, 100), so the double click falls on the bare scene.
    QTest::mouseDClick(&canvas(), Qt::LeftButton, {}, QPoint(700, 400));
    ASSERT_TRUE(waitUntil([&] { return page->isUiHidden(); }));
    EXPECT_FALSE(page->titleBar()->isVisible());
    EXPECT_FALSE(page->controlColumn()->isVisible());
    EXPECT_EQ(doc().selectedIndex(), std::nullopt);
    EXPECT_TRUE(windowManager.frameless);
    EXPECT_TRUE(page->presentation().showHiddenUiHint());

    QTest::keyClick(&canvas(), Qt::Key_F11);
    // Waits for the end of the toggle as well as for the flag, since the window's bounds are
    // checked right after.
    ASSERT_TRUE(waitUntil([&] { return !page->isUiHidden() && !page->presentation().isTogglingUi(); }));
    EXPECT_TRUE(page->titleBar()->isVisible());
    EXPECT_EQ(windowManager.windowBounds, QRect(200, 100, 1000, 700));
}

TEST_F(PageFixture, ClosingSavesAndTheNextStartFindsEverything)
{
    open();
    ShapeItem named = marker(120, 80, 90, ShapeType::filledCircleCross, 0xFFF44336);
    named.customName = QStringLiteral("Alvo");
    testsupport::loadShapes(doc(), {named, marker(500, 300)});
    testsupport::loadInto(doc(), [&](Scene& s) { s.backgroundColor = 0xFF2196F3; });
    testsupport::loadBackgroundBytes(doc(), testsupport::qtPng(testsupport::solidImage(40, 20, Qt::white)));
    testsupport::loadInto(doc(), [&](Scene& s) { s.showGrid = true; });
    testsupport::loadInto(doc(), [&](Scene& s) { s.gridSize = 24; });
    doc().setNewShapeSize(90);
    // Destroying the page is what saves here; no save is requested by the test. It has to finish
    // before the second open() reads the same folders.
    page.reset();

    open();
    // Compares values and order. The second marker is built afresh, so nothing but its stored
    // contents can make it equal.
    EXPECT_EQ(doc().shapes(), (std::vector<ShapeItem>{named, marker(500, 300)}));
    EXPECT_EQ(doc().backgroundColor(), 0xFF2196F3u);
    EXPECT_EQ(doc().backgroundImage().size(), QSize(40, 20));
    EXPECT_TRUE(doc().showGrid());
    EXPECT_EQ(doc().gridSize(), 24);
    EXPECT_EQ(doc().defaults().size, 90);
    // Restoring a scene must not count as editing: the reopened document has nothing to save and
    // nothing to undo.
    EXPECT_FALSE(doc().hasUnsavedChanges());
    EXPECT_FALSE(doc().canUndo());
}

TEST_F(PageFixture, CtrlSSavesWithItsNotice)
{
    open();
    doc().addShape(marker(10, 10), 10);
    QTest::keyClick(&canvas(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(notice(), "Configuração salva");
    EXPECT_FALSE(doc().hasUnsavedChanges());
}

TEST_F(PageFixture, EveryMenuOpensByNameAndOnlyOneAtATime)
{
    open();
    const Menu menus[] = {Menu::functions, Menu::shapes, Menu::grid,       Menu::layers, Menu::color,
                          Menu::presets,   Menu::import, Menu::exportFile, Menu::share};
    for (const Menu menu : menus) {
        page->openMenu(menu);
        QCoreApplication::processEvents();
        std::vector<ModalOverlay*> shown;
        // The search goes through all descendants and could still meet overlays from earlier
        // rounds, so only those that are visible and not finished are counted.
        for (ModalOverlay* overlay : page->findChildren<ModalOverlay*>())
            if (overlay->isVisible() && !overlay->isFinished())
                shown.push_back(overlay);
        // Stops the test on a mismatch, because front() on an empty vector is undefined.
        ASSERT_EQ(shown.size(), 1u) << MenuRouter::name(menu).toStdString();
        shown.front()->dismiss();
        // No events are processed in between, so dismiss() has to hide the overlay at once and
        // leave the page clear for the next menu.
        EXPECT_FALSE(shown.front()->isVisible());
    }
}
