/*
 * Checks how a marker stored in the coordinates of one canvas is scaled, placed and dragged on a
 * canvas of another size, and which canvas size counts as the one being edited. The tests build a
 * marker, pass it with the drawn and the reference canvas, and compare with numbers worked out by
 * hand. Degenerate input is covered too: empty, negative, NaN and huge sizes have to give finite,
 * usable results.
 */
#include "core/canvas_geometry.h"

#include <gtest/gtest.h>
#include <limits>

using namespace canvas_geometry;

namespace {
ShapeItem marker(double x, double y, double size)
{
    ShapeItem s;
    s.position = QPointF(x, y);
    s.size = size;
    return s;
}
} // namespace

TEST(CanvasGeometry, IdentityWhileEditing)
{
    const QSizeF canvas(1280, 720);
    const ShapeItem s = marker(100, 50, 60);
    EXPECT_DOUBLE_EQ(shapeRenderScale(canvas, canvas), 1.0);
    EXPECT_DOUBLE_EQ(renderedShapeSize(s, canvas, canvas), 60.0);
    EXPECT_EQ(renderedShapePosition(s, canvas, canvas), QPointF(100, 50));
}

TEST(CanvasGeometry, FullscreenScalesAndSpreads)
{
    const QSizeF reference(1280, 640);
    const QSizeF canvas(1920, 1080);
    const ShapeItem s = marker(100, 50, 60);
    // The smaller ratio wins: 1920 / 1280 = 1.5 against 1080 / 640 = 1.6875.
    EXPECT_DOUBLE_EQ(shapeRenderScale(canvas, reference), 1.5);
    EXPECT_DOUBLE_EQ(renderedShapeSize(s, canvas, reference), 90.0);
    const QPointF p = renderedShapePosition(s, canvas, reference, true);
    // The marker's free range is 1280 - 60 = 1220 stored and 1920 - 90 = 1830 drawn. The expected
    // values leave 2 at each side of it: x = 2 + 100 * 1826 / 1220 and y = 2 + 50 * 986 / 580 =
    // 87.
    EXPECT_NEAR(p.x(), 151.672131, 1e-5);
    EXPECT_NEAR(p.y(), 87.0, 1e-9);
    const QPointF d = mapCanvasDeltaToStoredDelta(s, canvas, reference, QPointF(10, 0), true);
    // The inverse of the same mapping: 10 * 1220 / 1826.
    EXPECT_NEAR(d.x(), 6.681270, 1e-5);
    EXPECT_EQ(d.y(), 0.0);
}

TEST(CanvasGeometry, ShrunkWindowClampsDrawingNotStorage)
{
    // Stored on a 1280-wide canvas; the window is now 800 wide.
    const QSizeF canvas(800, 600);
    const ShapeItem s = marker(1100, 50, 60);
    const QPointF p = renderedShapePosition(s, canvas, std::nullopt);
    // Without a reference the size stays 60, so the largest x is 800 - 60.
    EXPECT_DOUBLE_EQ(p.x(), 740.0); // touches the right edge
    EXPECT_EQ(s.position.x(), 1100.0);
}

TEST(CanvasGeometry, DegenerateSizes)
{
    // A marker larger than the reference canvas has a free range of 1.
    const QSizeF canvas(100, 100);
    EXPECT_EQ(renderedShapePosition(marker(50, 50, 500), canvas, canvas), QPointF(0, 0));
    EXPECT_EQ(renderReferenceCanvasSize(QSizeF(0, -5), std::nullopt), QSizeF(1, 1));
    EXPECT_DOUBLE_EQ(shapeRenderScale(QSizeF(0, 0), QSizeF(1000, 1000)), 0.0001);
    // A drawn size has a floor of 1, as the scale above has one of 0.0001.
    EXPECT_DOUBLE_EQ(renderedShapeSize(marker(0, 0, 0.2), canvas, canvas), 1.0);
    // Absurd values stay finite.
    const QPointF far = renderedShapePosition(marker(1e308, -1e308, 1e308), canvas, QSizeF(50, 50));
    EXPECT_TRUE(std::isfinite(far.x()) && std::isfinite(far.y()));
}

TEST(CanvasGeometry, TheEditingCanvasSize)
{
    const QSizeF window(1280, 720);
    // NaN compares false with every number, so a plain "too small" comparison would let it
    // through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        QSizeF canvas;
        std::optional<QSizeF> reference;
        bool uiHidden;
        QSizeF expected;
    };
    const Case cases[] = {
        {"editing: the canvas", {1280, 632}, QSizeF(1000, 500), false, {1280, 632}},
        {"presenting: the editing canvas measured last", {1920, 1080}, QSizeF(1280, 632), true, {1280, 632}},
        {"presenting, nothing measured: the canvas", {1920, 1080}, std::nullopt, true, {1920, 1080}},
        {"not laid out: the reference", {1, 1}, QSizeF(1280, 632), false, {1280, 632}},
        {"not laid out, no reference: the window", {0, 0}, std::nullopt, false, window},
        {"an unusable reference: the window", {nan, 10}, QSizeF(0, 632), false, window},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(editingCanvasSize(c.canvas, c.reference, window, c.uiHidden), c.expected);
    }
    // With nothing usable at all the result still has a floor of 1 by 1; a default QSizeF is -1 by
    // -1.
    EXPECT_EQ(editingCanvasSize({}, std::nullopt, QSizeF(0, 0), false), QSizeF(1, 1));
}
