/*
 * Checks how pointer, handle, pinch, key and wheel input turn into edits of an EditingDocument.
 * MarkerGestures works on the document it is given: pointer input runs as press, moves and
 * release, handles and pinches have their own start, update and end calls, and nudging or scaling
 * acts on the document's selection. hitTestCanvas decides what lies under a point, and a
 * CanvasView tells how stored units map to the screen and whether the page is presenting. The
 * tests follow size, position, selection and undo count, where a whole gesture is expected to be
 * one undo step.
 */
#include "core/grid_helpers.h"
#include "editor/editing_document.h"
#include "editor/marker_gestures.h"
#include "support/document_setup.h"

#include <gtest/gtest.h>

namespace {

// The position is the top left corner and the size is the side of a square, so marker(100, 50)
// covers x from 100 to 160 and y from 50 to 110.
ShapeItem marker(double x, double y, double size = 60)
{
    ShapeItem s;
    s.position = {x, y};
    s.size = size;
    s.color = 0xFFFFFFFF;
    return s;
}

// Canvas and reference have the same size, so one stored unit is one screen unit and the tests can
// use marker coordinates as pointer positions. The last field is false: not presenting.
const CanvasView kEditing{QSizeF(1000, 700), QSizeF(1000, 700), false};

// A press, moves in `steps` equal parts, and a release.
std::optional<QString> drag(MarkerGestures& g, QPointF from, QPointF by, int steps = 4,
                            const CanvasView& view = kEditing)
{
    g.press(from, view);
    // Each point is computed from the start, so steps add no rounding errors. With `steps` 0 the
    // loop is skipped, and press and release at one point make a tap.
    for (int i = 1; i <= steps; ++i)
        g.move(from + by * (double(i) / steps), view);
    return g.release(from + by, view);
}

} // namespace

// The value is divided by the spacing, rounded and multiplied back: 24 / 16 is 1.5, which rounds
// to 2 and gives 32. A spacing of zero or less counts as 1, so 2.5 becomes 3 and 2.4 becomes 2.
TEST(Snapping, RoundsToTheNearestMultipleHalvesAwayFromZero)
{
    struct Case {
        double value, spacing, expected;
    } cases[] = {{8, 16, 16}, {-8, 16, -16}, {7.9, 16, 0}, {24, 16, 32}, {2.5, 0, 3}, {2.4, -5, 2}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(snapValueToGrid(c.value, c.spacing), c.expected) << c.value << " / " << c.spacing;
    EXPECT_DOUBLE_EQ(snapSizeToGrid(false, 74.1, 16), 74.1);
    // 100 / 16 is 6.25 and 50 / 16 is 3.125, so the nearest lines are 6 * 16 = 96 and 3 * 16 = 48.
    EXPECT_EQ(snapOffsetToGrid({100, 50}, true, 16), QPointF(96, 48));
}

// The size changes by the part of the drag that runs along the handle's diagonal: (10, 10) at the
// bottom right adds 20 / sqrt(2), about 14.14, while (10, -10) runs across it and adds nothing.
// For the top left handle the position moves back by the same 14.14, which holds the opposite
// corner at (160, 110). A huge inward drag stops at size 20.
TEST(MarkerGestures, HandlesResizeWithTheOppositeCornerHeld)
{
    struct Case {
        HandleType handle;
        QPointF delta;
        bool snap;
        double size;
        QPointF position;
    } cases[] = {
        {HandleType::bottomRight, {10, 10}, false, 60 + 20 / std::sqrt(2.0), {100, 50}},
        {HandleType::topLeft,
         {-10, -10},
         false,
         60 + 20 / std::sqrt(2.0),
         {100 - 20 / std::sqrt(2.0), 50 - 20 / std::sqrt(2.0)}},
        {HandleType::bottomRight, {10, -10}, false, 60, {100, 50}},
        {HandleType::topRight, {10, -10}, false, 60 + 20 / std::sqrt(2.0), {100, 50 - 20 / std::sqrt(2.0)}},
        {HandleType::bottomRight, {10, 10}, true, 80, {96, 48}},
        {HandleType::bottomRight, {-2000, -2000}, false, 20, {100, 50}},
    };
    for (const Case& c : cases) {
        EditingDocument doc;
        testsupport::loadShapes(doc, {marker(100, 50)});
        testsupport::loadInto(doc, [&](Scene& s) { s.snapToGrid = c.snap; });
        MarkerGestures g(doc);
        g.handlePanStart(0, c.handle);
        // Two halves show that updates add up before snapping. The first alone gives 67.07, which
        // snaps to 64; adding the second to that 64 would give 71.07 and snap to 64 again. The
        // expected 80 comes from the unsnapped total of 74.14.
        g.handlePanUpdate(0, c.delta / 2, kEditing.canvas);
        g.handlePanUpdate(0, c.delta / 2, kEditing.canvas);
        g.handlePanEnd(0);
        EXPECT_NEAR(doc.shapeAt(0).size, c.size, 1e-9) << handleTypeText(c.handle).toStdString();
        EXPECT_NEAR(doc.shapeAt(0).position.x(), c.position.x(), 1e-9);
        EXPECT_NEAR(doc.shapeAt(0).position.y(), c.position.y(), 1e-9);
        EXPECT_EQ(doc.history().undoCount(), 1);
    }
}

TEST(MarkerGestures, DragMovesFollowingThePointerClampedToTheCanvasAsOneUndoStep)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, {marker(100, 50)});
    MarkerGestures g(doc);
    // Pressed inside the marker but not at its corner: it moves by the pointer's distance, from
    // (100, 50) to (140, 80), and does not jump to the pointer.
    drag(g, {130, 80}, {40, 30});
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(140, 80));
    EXPECT_EQ(doc.selectedIndex(), 0);

    // The press must land on the marker's new place, which now covers x from 140 to 200.
    drag(g, {170, 110}, {5000, 0});
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(1000 - 60, 80)) << "stops at the canvas edge";

    EXPECT_EQ(doc.history().undoCount(), 2);
    doc.undo();
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(140, 80));
    doc.undo();
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(100, 50));
}

TEST(MarkerGestures, SnappedDragFollowsASlowPointer)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, {marker(0, 0)});
    testsupport::loadInto(doc, [&](Scene& s) { s.snapToGrid = true; });
    MarkerGestures g(doc);
    // Forty one-pixel steps: each alone would round back to where it was.
    drag(g, {30, 30}, {40, 0}, 40);
    // The movement of 40 is snapped as a whole: 40 / 16 is 2.5, halves round up to 3, and 3 * 16
    // is 48.
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(48, 0));
}

// Size and position scale differently while presenting. The side grows by 1920 / 1280 = 1.5, from
// 60 to 90. The expected x values fit an offset of 2 and a scale of 1826 / 1220, so 10 screen
// units come back as 6.681 stored units and not 10 / 1.5 = 6.667.
TEST(MarkerGestures, PresentationDragMapsScreenMovementToStoredUnits)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, {marker(100, 50)});
    MarkerGestures g(doc);
    const CanvasView presenting{QSizeF(1920, 1080), QSizeF(1280, 640), true};
    const QRectF r = markerRectOnCanvas(doc, 0, presenting);
    EXPECT_NEAR(r.width(), 90, 1e-9);
    EXPECT_NEAR(r.x(), 151.6722, 1e-3);
    drag(g, r.center(), {10, 0}, 2, presenting);
    EXPECT_NEAR(doc.shapeAt(0).position.x(), 106.681, 1e-3);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt) << "presenting never selects";
}

// The start size times the scale, kept between 20 and 1200: 700 * 2 stops at 1200 and 60 * 0.01 at
// 20, while 60 * 1.5 gives 90.
TEST(MarkerGestures, PinchScalesFromTheTopLeftWithinLimits)
{
    struct Case {
        double start, scale, expected;
    } cases[] = {{700, 2, 1200}, {60, 0.01, 20}, {60, 1.5, 90}};
    for (const Case& c : cases) {
        EditingDocument doc;
        testsupport::loadShapes(doc, {marker(10, 20, c.start)});
        MarkerGestures g(doc);
        // Starts the gesture that pinchUpdate() scales; dragEnd() then closes it.
        g.dragStart(0, kEditing);
        g.pinchUpdate(0, c.scale);
        g.dragEnd();
        EXPECT_DOUBLE_EQ(doc.shapeAt(0).size, c.expected);
        // The corner stays put even when the result of 1200 is larger than the canvas.
        EXPECT_EQ(doc.shapeAt(0).position, QPointF(10, 20));
    }
}

// Tries each way of moving or resizing on a locked marker: drag, handle, pinch, wheel and arrow
// keys. Selecting and deleting are still allowed.
TEST(MarkerGestures, LockedMarkersAreSelectedButKeepSizeAndPlace)
{
    EditingDocument doc;
    ShapeItem locked = marker(100, 100);
    locked.isLocked = true;
    testsupport::loadShapes(doc, {locked});
    MarkerGestures g(doc);
    drag(g, {130, 130}, {50, 50});
    EXPECT_EQ(doc.selectedIndex(), 0);
    g.handlePanStart(0, HandleType::bottomRight);
    g.handlePanUpdate(0, {30, 30}, kEditing.canvas);
    g.handlePanEnd(0);
    g.dragStart(0, kEditing);
    g.pinchUpdate(0, 3);
    g.scaleSelected(2, true);
    g.nudgeSelected({5, 0}, true, kEditing);
    EXPECT_EQ(doc.shapeAt(0), locked);
    // Attempts that change nothing must not leave an empty undo step behind either.
    EXPECT_FALSE(doc.canUndo());

    // The delete button still removes it, with its notice.
    const QRectF r = markerRectOnCanvas(doc, 0, kEditing);
    // The first drag left the marker selected, so its delete button is active. Zero steps make
    // this a tap near the top right corner, and the notice is what release() returns.
    const auto notice = drag(g, r.topRight() + QPointF(-2, 2), {0, 0}, 0);
    EXPECT_EQ(notice, QStringLiteral("Forma removida"));
    EXPECT_EQ(doc.shapeCount(), 0);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
}

// The first two markers overlap between 130 and 160 on both axes, so a tap at (150, 150) shows
// which one wins. The hidden one covers 300 to 360.
TEST(MarkerGestures, TapsLongPressAndHitOrder)
{
    EditingDocument doc;
    ShapeItem hidden = marker(300, 300);
    hidden.isHidden = true;
    testsupport::loadShapes(doc, {marker(100, 100), marker(130, 130), hidden});
    MarkerGestures g(doc);

    // The overlap belongs to the marker drawn last.
    drag(g, {150, 150}, {0, 0}, 0);
    EXPECT_EQ(doc.selectedIndex(), 1);
    // A hidden marker takes no tap: the empty canvas gets it.
    drag(g, {320, 320}, {0, 0}, 0);
    EXPECT_EQ(doc.selectedIndex(), std::nullopt);
    // ... except while the export preview is open.
    doc.select(0);
    g.setKeepSelectionOnEmptyTap(true);
    drag(g, {600, 600}, {0, 0}, 0);
    EXPECT_EQ(doc.selectedIndex(), 0);

    // Long press removes without a notice, only while editing.
    g.press({110, 110}, {kEditing.canvas, kEditing.reference, true});
    EXPECT_FALSE(g.longPress({kEditing.canvas, kEditing.reference, true}));
    // Drops the refused press, so that the next one starts a new gesture.
    g.cancel();
    // This point lies on the first marker alone, as the second starts at 130.
    g.press({125, 125}, kEditing);
    EXPECT_TRUE(g.longPress(kEditing));
    EXPECT_EQ(doc.shapeCount(), 2);
    // A long press that removes the marker also ends the press, without waiting for a release.
    EXPECT_FALSE(g.isPressed());
}

// The expected hits depend on the pointer. The point (15, 15) beyond the corner is inside a
// finger's square, which reaches 22 to each side, but about 21 away in a straight line and so out
// of a mouse's reach. For the mouse 11 still hits and 13 does not.
TEST(MarkerGestures, HandleAndDeleteButtonHitsBeatTheMarkers)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, {marker(100, 100), marker(200, 200)});
    doc.select(0);
    const QRectF r = markerRectOnCanvas(doc, 0, kEditing);
    using Kind = CanvasHit::Kind;
    constexpr PointerKind mouse = PointerKind::mouse;
    constexpr PointerKind touch = PointerKind::touch;
    struct Case {
        QPointF point;
        PointerKind pointer;
        CanvasHit hit;
    } cases[] = {
        // A finger gets the 44 x 44 areas, a mouse the visible circle and 4 around it.
        {r.bottomRight() + QPointF(15, 15), touch, {Kind::handle, 0, HandleType::bottomRight}},
        {r.bottomRight() + QPointF(15, 15), mouse, {}},
        {r.bottomRight() + QPointF(8, 8), mouse, {Kind::handle, 0, HandleType::bottomRight}},
        {r.topLeft(), mouse, {Kind::handle, 0, HandleType::topLeft}},
        {r.topLeft() + QPointF(-11, 0), mouse, {Kind::handle, 0, HandleType::topLeft}},
        {r.topLeft() + QPointF(-13, 0), mouse, {}},
        {r.topRight() + QPointF(-2, 2), mouse, {Kind::deleteButton, 0}},
        {r.topRight() + QPointF(-2, 2), touch, {Kind::deleteButton, 0}},
        {r.center(), mouse, {Kind::marker, 0}},
        {r.center(), touch, {Kind::marker, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hitTestCanvas(doc, kEditing, c.point, c.pointer), c.hit)
            << c.point.x() << "," << c.point.y() << (c.pointer == mouse ? " mouse" : " touch");
    // Presenting shows no handles.
    const CanvasView presenting{kEditing.canvas, kEditing.reference, true};
    EXPECT_EQ(hitTestCanvas(doc, presenting, r.bottomRight() + QPointF(15, 15), touch).kind, Kind::none);

    MarkerGestures g(doc);
    // Opposite corners share a resize direction, so the bottom right and bottom left handles need
    // the two different diagonal cursors.
    EXPECT_EQ(g.cursorAt(r.bottomRight(), kEditing), Qt::SizeFDiagCursor);
    EXPECT_EQ(g.cursorAt(r.bottomLeft(), kEditing), Qt::SizeBDiagCursor);
    EXPECT_EQ(g.cursorAt(r.center(), kEditing), Qt::SizeAllCursor);
    // The point is on the second marker, but that one is not selected, so the cursor stays an
    // arrow.
    EXPECT_EQ(g.cursorAt({230, 230}, kEditing), Qt::ArrowCursor);
}

TEST(MarkerGestures, SmallMarkersKeepABodyTheMouseMoves)
{
    using Kind = CanvasHit::Kind;
    // At these sizes the control areas cover much or all of the marker. At 40 the centre is 20
    // from each corner on both axes, within the 22 that a finger's area reaches, which is why a
    // touch there never gets the body.
    for (double size : {20.0, 30.0, 40.0}) {
        EditingDocument doc;
        testsupport::loadShapes(doc, {marker(300, 300, size)});
        doc.select(0);
        const QRectF r = markerRectOnCanvas(doc, 0, kEditing);
        // The middle half of the square always moves the marker with a mouse;
        // a finger there still gets a handle or the delete button.
        for (QPointF p : {r.center(), r.center() + QPointF(-size / 4 + 0.5, size / 4 - 0.5),
                          r.center() + QPointF(size / 4 - 0.5, -size / 4 + 0.5)}) {
            // The two off-centre points lie half a unit inside the middle half: for size 20 they
            // are 4.5 from the centre, where the half ends at 5.
            EXPECT_EQ(hitTestCanvas(doc, kEditing, p, PointerKind::mouse), (CanvasHit{Kind::marker, 0})) << size;
            EXPECT_NE(hitTestCanvas(doc, kEditing, p, PointerKind::touch).kind, Kind::marker) << size;
        }
        // Outside it the visible controls still answer the mouse.
        EXPECT_EQ(hitTestCanvas(doc, kEditing, r.bottomLeft() + QPointF(1, -1), PointerKind::mouse),
                  (CanvasHit{Kind::handle, 0, HandleType::bottomLeft}))
            << size;
        EXPECT_EQ(hitTestCanvas(doc, kEditing, r.topRight() + QPointF(4, -4), PointerKind::mouse).kind,
                  Kind::deleteButton)
            << size;

        MarkerGestures g(doc);
        drag(g, r.center(), {40, 20});
        EXPECT_EQ(doc.shapeAt(0).position, QPointF(340, 320)) << size;
        // An unchanged size shows that the press took hold of the body and not of a handle.
        EXPECT_EQ(doc.shapeAt(0).size, size) << size;
    }
}

// While snapping, only the direction of the key counts: from 48, both 1 and 16 lead to 64. From
// (50, 37) a step right goes to the next line at 64, and y settles on its nearest line, 32.
// Without snapping the delta is added as it is.
TEST(MarkerGestures, ArrowNudgesFollowTheGridWhileSnapping)
{
    struct Case {
        QPointF start;
        QPointF delta;
        bool snap;
        QPointF expected;
    } cases[] = {
        {{48, 32}, {1, 0}, true, {64, 32}},
        {{48, 32}, {16, 0}, true, {64, 32}}, // Shift: the same one grid step
        {{48, 32}, {-1, 0}, true, {32, 32}},
        {{50, 37}, {1, 0}, true, {64, 32}}, // off the grid: the next line, the other axis to its nearest
        {{50, 37}, {-1, 0}, true, {48, 32}},
        {{50, 37}, {0, 1}, true, {48, 48}},
        {{50, 37}, {0, -16}, true, {48, 32}},
        {{48.0000000001, 32}, {1, 0}, true, {64, 32}}, // a rounding error is still on the line
        {{928, 32}, {1, 0}, true, {940, 32}},          // the canvas edge stops it (1000 - 60)
        {{940, 32}, {-1, 0}, true, {928, 32}},
        {{0, 0}, {-1, 0}, true, {0, 0}},
        {{50, 37}, {1, 0}, false, {51, 37}},
        {{50, 37}, {0, -16}, false, {50, 21}},
    };
    for (const Case& c : cases) {
        EditingDocument doc;
        testsupport::loadShapes(doc, {marker(c.start.x(), c.start.y())});
        doc.select(0);
        testsupport::loadInto(doc, [&](Scene& s) { s.snapToGrid = c.snap; });
        // Set explicitly, because the expected positions are multiples of 16.
        testsupport::loadInto(doc, [&](Scene& s) { s.gridSize = 16; });
        MarkerGestures g(doc);
        g.nudgeSelected(c.delta, true, kEditing);
        EXPECT_EQ(doc.shapeAt(0).position, c.expected)
            << c.start.x() << "," << c.start.y() << " by " << c.delta.x() << "," << c.delta.y();
    }
}

TEST(MarkerGestures, HiddenMarkersTakeNoKeysOrWheel)
{
    EditingDocument doc;
    ShapeItem hidden = marker(100, 100);
    hidden.isHidden = true;
    testsupport::loadShapes(doc, {hidden});
    // Selected by index, as a hidden marker takes no tap. The keys and the wheel therefore have to
    // check the flag themselves.
    doc.select(0);
    MarkerGestures g(doc);
    g.nudgeSelected({5, 0}, true, kEditing);
    g.scaleSelected(2, true);
    EXPECT_EQ(doc.shapeAt(0), hidden);
    EXPECT_FALSE(doc.canUndo());
}

// The flag passed with each call is true for the first event of a burst and false for the repeats,
// which join the step already open. Five calls thus make two steps.
TEST(MarkerGestures, KeyAndWheelBurstsAreOneUndoStepEach)
{
    EditingDocument doc;
    testsupport::loadShapes(doc, {marker(100, 100)});
    doc.select(0);
    MarkerGestures g(doc);
    g.nudgeSelected({1, 0}, true, kEditing);
    g.nudgeSelected({1, 0}, false, kEditing);
    g.nudgeSelected({0, -1}, false, kEditing);
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(102, 99));
    g.scaleSelected(1.1, true);
    g.scaleSelected(1.1, false);
    // Each repeat scales the current size, so 1.1 twice is 1.21 and 60 becomes 72.6.
    EXPECT_NEAR(doc.shapeAt(0).size, 60 * 1.21, 1e-9);
    EXPECT_EQ(doc.history().undoCount(), 2);
    doc.undo();
    // The first undo takes back both wheel steps, the second all three nudges.
    EXPECT_EQ(doc.shapeAt(0).size, 60);
    doc.undo();
    EXPECT_EQ(doc.shapeAt(0).position, QPointF(100, 100));
}
