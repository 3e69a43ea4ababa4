/*
 * Checks the painting code by drawing into small off-screen images and looking at the pixels. The
 * helpers make a transparent image, run a painting call on it and hand it back; a test then probes
 * single points or compares the whole image with one drawn by simpler calls at a place worked out
 * by hand. The tests build up from marker geometry and single shapes through placement, grid and
 * background to whole scenes, and end with the selection overlay and image decoding. Each test
 * makes its own images, so their order does not matter.
 */
#include "core/canvas_render_helpers.h"
#include "core/marker_geometry.h"
#include "core/selection_geometry.h"
#include "features/presets/preset_preview_helpers.h"
#include "painters/grid_painter.h"
#include "painters/overlay_painter.h"
#include "painters/scene_painter.h"
#include "painters/shape_painter.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QPainter>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

// Fully opaque, so a covered pixel can be compared with this value directly.
constexpr uint32_t kRed = 0xFFFF0000u;

// The fill is needed because a new QImage holds undefined pixels, which would upset both the alpha
// probes and the whole-image comparisons.
QImage blank(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Asks for more than half coverage, while clear asks for none at all. A pixel on an antialiased
// edge may satisfy neither, so probe points have to stay away from edges.
bool painted(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) > 128;
}
bool clear(const QImage& image, int x, int y)
{
    return qAlpha(image.pixel(x, y)) == 0;
}

// The name and the flags keep their defaults, so the marker is visible unless a test hides it.
ShapeItem shape(ShapeType type, double x, double y, double size)
{
    ShapeItem s;
    s.type = type;
    s.position = QPointF(x, y);
    s.size = size;
    s.color = kRed;
    return s;
}

// Runs `draw` on a fresh transparent image and returns the image.
template <typename Draw> QImage render(int w, int h, Draw draw)
{
    QImage image = blank(w, h);
    QPainter painter(&image);
    draw(painter);
    // Painting must be finished before the image is handed back, as the painter still refers to
    // it.
    painter.end();
    return image;
}

// Red upper half, blue lower half.
QImage redOverBlue(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = h / 2; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(0, 0, 255));
    return image;
}

} // namespace

TEST(MarkerGeometry, WidthsInsetsAndInnerSquare)
{
    // The expected values follow from the side. The outline is 6 % of it but at least 2: 60 gives
    // 3.6, while 20 would give 1.2 and is raised to 2. The inset is the outline width, plus 4
    // except for x and cross, so a square of 60 has 3.6 + 4 = 7.6. The inner side is what remains,
    // 60 - 2 * 7.6 = 44.8, and stops at 0: a square of 8 would otherwise get 8 - 12 = -4.
    struct Case {
        ShapeType type;
        double side, width, inset, inner;
    } cases[] = {
        {ShapeType::square, 60, 3.6, 7.6, 44.8}, {ShapeType::cross, 60, 3.6, 3.6, 52.8},
        {ShapeType::circle, 20, 2, 6, 8},        {ShapeType::filledCircleCross, 100, 6, 10, 80},
        {ShapeType::square, 8, 2, 6, 0},         {ShapeType::x, 8, 2, 2, 4},
    };
    for (const auto& c : cases) {
        const auto g = MarkerGeometry::compute(c.type, QPointF(30, 40), c.side);
        EXPECT_NEAR(g.outlineWidth, c.width, 1e-9);
        EXPECT_NEAR(g.inset, c.inset, 1e-9);
        EXPECT_NEAR(g.inner.left(), 30 + c.inset, 1e-9);
        EXPECT_NEAR(g.inner.top(), 40 + c.inset, 1e-9);
        EXPECT_NEAR(g.inner.width(), c.inner, 1e-9);
        EXPECT_NEAR(g.inner.height(), c.inner, 1e-9);
    }
    // filledCircleCross of side 100: cross pen 12, arms from 24.4 to 75.6.
    const auto g = MarkerGeometry::compute(ShapeType::filledCircleCross, QPointF(0, 0), 100);
    EXPECT_NEAR(g.crossPenWidth, 12, 1e-9);
    // The inner square runs from 10 to 90, so the arms are drawn in by 14.4 at both ends.
    EXPECT_NEAR(g.inner.left() + g.crossArmInset, 24.4, 1e-9);
    EXPECT_NEAR(g.inner.right() - g.crossArmInset, 75.6, 1e-9);
}

TEST(MarkerShape, KindsLandWhereTheyShould)
{
    // At (20, 10), side 100: inner square 30..110 x 20..100 (inset 10).
    struct Probe {
        // Points in on must be painted and points in off fully clear. The off points sit where a
        // wrong shape would show: the middle of an outline, the corners a circle leaves free, the
        // gaps between lines. For filledCircleCross, (45, 45) lies between the arms and must be
        // clear, so despite its name the disc is not filled. (36, 60) lies between the outline,
        // which ends at 33, and the cap of the left arm, which begins at 44.4 - 6 = 38.4.
        ShapeType type;
        std::vector<QPoint> on, off;
    } probes[] = {
        {ShapeType::square, {{30, 60}, {70, 20}}, {{70, 60}, {24, 60}}},
        {ShapeType::circle, {{30, 60}, {70, 20}}, {{70, 60}, {32, 22}}},
        {ShapeType::filledCircle, {{70, 60}, {35, 60}}, {{32, 22}, {108, 98}}},
        {ShapeType::x, {{70, 60}, {30, 20}}, {{70, 20}, {30, 60}}},
        // x and cross: inset is the outline width, 6; lines run 26..114 / 16..104.
        {ShapeType::cross, {{70, 60}, {70, 18}, {24, 60}}, {{40, 30}, {70, 11}}},
        // Cross arms span 24.4..75.6 of the box (34.4..85.6 down, 44.4..95.6
        // across here), round caps of radius 6 beyond; the circle outline at
        // the inner edge.
        {ShapeType::filledCircleCross,
         {{70, 60}, {70, 38}, {48, 60}, {30, 60}, {70, 30}},
         {{70, 25}, {45, 45}, {36, 60}}},
    };
    for (const auto& p : probes) {
        // The marker's square covers 20..120 x 10..110, which leaves a free margin on all sides
        // for the check of stray paint below.
        const QImage image = render(140, 120, [&](QPainter& painter) {
            scene_painter::paintMarkerShape(painter, p.type, kRed, {20, 10}, 100);
        });
        for (const QPoint& pt : p.on)
            EXPECT_TRUE(painted(image, pt.x(), pt.y())) << int(p.type) << " on " << pt.x() << "," << pt.y();
        for (const QPoint& pt : p.off)
            EXPECT_TRUE(clear(image, pt.x(), pt.y())) << int(p.type) << " off " << pt.x() << "," << pt.y();
        // Nothing outside the marker's square.
        for (int i = 0; i < 140; ++i) {
            // Rows 9 and 110 and columns 19 and 120 are the first ones outside the square, so even
            // a faint antialiased spill shows here.
            EXPECT_TRUE(clear(image, i, 9) && clear(image, i, 110)) << int(p.type) << " row, x " << i;
            // The picture is 140 wide but 120 high, so the column check must stop earlier to stay
            // inside it.
            if (i < 120)
                EXPECT_TRUE(clear(image, 19, i) && clear(image, 120, i)) << int(p.type) << " column, y " << i;
        }
    }
}

TEST(MarkerShape, ShapePainterDrawsTheSameMarkerAtItsOrigin)
{
    const QImage viaPainter = render(100, 100, [](QPainter& painter) {
        ShapePainter(ShapeType::filledCircleCross, 0xFF00FF00u).paint(painter, QSizeF(100, 100));
    });
    const QImage direct = render(100, 100, [](QPainter& painter) {
        scene_painter::paintMarkerShape(painter, ShapeType::filledCircleCross, 0xFF00FF00u, {0, 0}, 100);
    });
    EXPECT_EQ(viaPainter, direct);
    // Two empty pictures would also be equal, so make sure something was drawn.
    EXPECT_NE(direct, blank(100, 100));
    EXPECT_TRUE(ShapePainter(ShapeType::x, 1).shouldRepaint(ShapePainter(ShapeType::x, 2)));
    EXPECT_TRUE(ShapePainter(ShapeType::x, 1).shouldRepaint(ShapePainter(ShapeType::cross, 1)));
    EXPECT_FALSE(ShapePainter(ShapeType::x, 1).shouldRepaint(ShapePainter(ShapeType::x, 1)));
}

TEST(MarkerPlacement, DrawnAtTheRenderedPlace)
{
    // Each case: the marker as paintMarker draws it equals the bare shape at
    // the place and side worked out by hand.
    struct Case {
        // The layout holds the canvas size, an optional reference size the position was made for,
        // and whether the scene fills the screen. Without a reference the position is used as it
        // stands. Selection draws the marker 2 further in on each side, so 100 becomes 102 and the
        // side 60 becomes 56. With a reference, the position is kept as a fraction of the room
        // left beside the marker: 100 of 200 - 60 = 140 becomes 200 of 400 - 120 = 280.
        const char* name;
        SceneLayout layout;
        bool selected;
        QPointF topLeft;
        double side;
    } cases[] = {
        {"editing", {QSizeF(400, 300), std::nullopt, false}, false, {100, 50}, 60},
        {"selected", {QSizeF(400, 300), std::nullopt, false}, true, {102, 52}, 56},
        // Reference 200x150 on 400x300: scale 2, same fraction of the free room.
        {"scaled", {QSizeF(400, 300), QSizeF(200, 150), false}, false, {100 * 280.0 / 140, 50 * 180.0 / 90}, 120},
        // Full screen: 2 in from the edges; free room 400 - 60 - 4 = 336 over 340.
        {"fullscreen",
         {QSizeF(400, 300), QSizeF(400, 300), true},
         false,
         {2 + 100 * 336.0 / 340, 2 + 50 * 236.0 / 240},
         60},
    };
    const ShapeItem marker = shape(ShapeType::square, 100, 50, 60);
    for (const auto& c : cases) {
        const QImage viaMarker = render(400, 300, [&](QPainter& painter) {
            scene_painter::paintMarker(painter, marker, c.layout, c.selected);
        });
        const QImage expected = render(400, 300, [&](QPainter& painter) {
            scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, c.topLeft, c.side);
        });
        EXPECT_EQ(viaMarker, expected) << c.name;
        // Guards against both pictures being empty, which would make the comparison above pass for
        // nothing.
        EXPECT_NE(viaMarker, blank(400, 300)) << c.name;
    }

    // The worked full-screen example: reference 1280x640 on 1920x1080, a marker
    // at (100, 50) of side 60 is drawn with side 90 at (151.672..., 87.0).
    const SceneLayout big{QSizeF(1920, 1080), QSizeF(1280, 640), true};
    const QImage viaMarker =
        render(400, 300, [&](QPainter& painter) { scene_painter::paintMarker(painter, marker, big); });
    const QImage expected = render(400, 300, [&](QPainter& painter) {
        scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, {2 + 100.0 / 1220 * 1826, 87.0}, 90);
    });
    EXPECT_EQ(viaMarker, expected);
}

TEST(MarkerPlacement, HiddenEmptyAndAbsurdMarkersLeaveTheCanvasUntouched)
{
    const SceneLayout layout{QSizeF(64, 64), std::nullopt, false};
    ShapeItem hidden = shape(ShapeType::filledCircle, 0, 0, 60);
    hidden.isHidden = true;
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const QImage image = render(64, 64, [&](QPainter& painter) {
        scene_painter::paintMarker(painter, hidden, layout);
        // Being selected does not bring a hidden marker back.
        scene_painter::paintMarker(painter, hidden, layout, true);
        scene_painter::paintMarker(painter, shape(ShapeType::filledCircle, 0, 0, 0), layout);
        scene_painter::paintMarker(painter, shape(ShapeType::filledCircle, 0, 0, -5), layout);
        scene_painter::paintMarker(painter, shape(ShapeType::filledCircle, 0, 0, nan), layout);
        scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, {0, 0}, inf);
        scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, {nan, 0}, 30);
        scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, {0, 0}, -30);
        // Each number is finite, but their sum is beyond the range of a double, so a check of the
        // inputs alone would miss it.
        scene_painter::paintMarkerShape(painter, ShapeType::square, kRed, {1e308, 1e308}, 1e308);
    });
    EXPECT_EQ(image, blank(64, 64));
}

TEST(MarkerPlacement, MarkersInListOrderSkippingOne)
{
    const SceneLayout layout{QSizeF(300, 100), std::nullopt, false};
    // The circles are centred at x = 50, 150 and 250, which are the points probed below. The
    // fourth covers the first, so the colour at 50 tells the drawing order.
    std::vector<ShapeItem> shapes = {shape(ShapeType::filledCircle, 0, 0, 100),
                                     shape(ShapeType::filledCircle, 100, 0, 100),
                                     shape(ShapeType::filledCircle, 200, 0, 100)};
    shapes[1].color = 0xFF00FF00u;
    ShapeItem onTop = shape(ShapeType::filledCircle, 0, 0, 100);
    onTop.color = 0xFF0000FFu;
    shapes.push_back(onTop); // later in the list, drawn over the first

    const QImage all =
        render(300, 100, [&](QPainter& painter) { scene_painter::paintMarkers(painter, shapes, layout); });
    EXPECT_EQ(all.pixel(50, 50), 0xFF0000FFu);
    EXPECT_EQ(all.pixel(150, 50), 0xFF00FF00u);
    EXPECT_EQ(all.pixel(250, 50), kRed);

    // The last argument is the list index to leave out; the markers after it are still drawn.
    const QImage skipped =
        render(300, 100, [&](QPainter& painter) { scene_painter::paintMarkers(painter, shapes, layout, 1); });
    EXPECT_TRUE(clear(skipped, 150, 50));
    EXPECT_EQ(skipped.pixel(250, 50), kRed);

    // An index that names no marker leaves nothing out. With four markers, 4 is the first one past
    // the end.
    for (int outside : {-1, 4, 100}) {
        const QImage none = render(
            300, 100, [&](QPainter& painter) { scene_painter::paintMarkers(painter, shapes, layout, outside); });
        EXPECT_EQ(none, all) << outside;
    }
}

TEST(Grid, LinesAtMultiplesUpToAndIncludingTheEdge)
{
    // Zero, negative and NaN spacings fall back to 16, so all four runs expect the same lines.
    for (double spacing : {16.0, 0.0, -3.0, std::numeric_limits<double>::quiet_NaN()}) {
        // One pixel larger than the grid each way, so that column 100 and row 50 can be probed as
        // well.
        const QImage image = render(101, 51, [&](QPainter& painter) {
            scene_painter::paintGrid(painter, QSizeF(100, 50), spacing, false);
        });
        std::vector<int> columns, rows;
        // Row 25 lies between the lines at 16 and 32, so only vertical lines are met here; column
        // 8 does the same for the horizontal ones.
        for (int x = 0; x <= 100; ++x)
            if (!clear(image, x, 25))
                columns.push_back(x);
        for (int y = 0; y <= 50; ++y)
            if (!clear(image, 8, y))
                rows.push_back(y);
        EXPECT_EQ(columns, (std::vector<int>{0, 16, 32, 48, 64, 80, 96})) << spacing;
        EXPECT_EQ(rows, (std::vector<int>{0, 16, 32, 48})) << spacing;
        const QRgb line = image.pixel(16, 25);
        // 0.16 * 255 = 40.8, rounded to 41. In premultiplied form white has its colour channels
        // equal to its alpha, hence the same number for red.
        EXPECT_EQ(qAlpha(line), 41) << spacing; // white at 16 %
        EXPECT_EQ(qRed(line), 41) << spacing;   // (premultiplied)
    }
    // A line exactly on the edge is drawn.
    const QImage edge =
        render(34, 10, [](QPainter& painter) { scene_painter::paintGrid(painter, QSizeF(32, 8), 16, false); });
    EXPECT_FALSE(clear(edge, 32, 4));
    EXPECT_TRUE(clear(edge, 33, 4));
}

TEST(Grid, GridPainterIsTheAntialiasedGrid)
{
    const QImage viaPainter =
        render(101, 51, [](QPainter& painter) { GridPainter(20).paint(painter, QSizeF(100, 50)); });
    const QImage direct =
        render(101, 51, [](QPainter& painter) { scene_painter::paintGrid(painter, QSizeF(100, 50), 20, true); });
    EXPECT_EQ(viaPainter, direct);
    EXPECT_FALSE(clear(direct, 20, 25));
    EXPECT_TRUE(clear(direct, 30, 25));
    EXPECT_TRUE(GridPainter(16).shouldRepaint(GridPainter(20)));
    EXPECT_FALSE(GridPainter(16).shouldRepaint(GridPainter(16)));
}

TEST(Grid, AbsurdSizesAndSpacingsReturnAtOnce)
{
    QElapsedTimer timer;
    timer.start();
    const double inf = std::numeric_limits<double>::infinity();
    const QImage image = render(20, 20, [&](QPainter& painter) {
        // Stepping line by line would never end for an infinite width, and would take about 2e301
        // steps for a spacing of 1e-300. Such input has to draw nothing at all, not a part of the
        // grid.
        scene_painter::paintGrid(painter, QSizeF(inf, 10), 16, false);
        scene_painter::paintGrid(painter, QSizeF(1e300, 1e300), 16, false);
        scene_painter::paintGrid(painter, QSizeF(20, 20), 1e-300, false);
    });
    EXPECT_EQ(image, blank(20, 20));
    // A generous limit, meant to catch a runaway loop and not to measure speed.
    EXPECT_LT(timer.elapsed(), 5000);
}

TEST(Background, ColourThenImageTurnedWhenOrientationsDiffer)
{
    // The image is red above blue; turned a quarter turn anticlockwise its top
    // ends on the left.
    struct Case {
        QSize canvas;
        QSize image;
        bool turned;
    } cases[] = {
        {{400, 200}, {20, 40}, true},                                // portrait image, landscape canvas
        {{200, 400}, {40, 20}, true},                                // landscape image, portrait canvas
        {{400, 200}, {40, 20}, false},                               // both landscape
        {{200, 400}, {20, 40}, false},                               // both portrait
        {{400, 200}, {30, 30}, false},                               // square image never turns
        {{200, 400}, {30, 30}, false}, {{300, 300}, {20, 40}, true}, // a square canvas counts as landscape
        {{300, 300}, {40, 20}, false},
    };
    for (const auto& c : cases) {
        const QImage picture = redOverBlue(c.image.width(), c.image.height());
        const QImage image = render(c.canvas.width(), c.canvas.height(), [&](QPainter& painter) {
            scene_painter::paintBackground(painter, QSizeF(c.canvas), 0xFF00FF00u, picture);
        });
        const int w = c.canvas.width(), h = c.canvas.height();
        const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
        // The probes sit a tenth in from opposite edges. On a 400 x 200 canvas a turned image
        // shows red at (40, 100) and blue at (360, 100); an unturned one shows red at (200, 20)
        // and blue at (200, 180).
        if (c.turned) {
            EXPECT_EQ(image.pixel(w / 10, h / 2), red) << w << "x" << h << " " << c.image.width();
            EXPECT_EQ(image.pixel(w - w / 10, h / 2), blue) << w << "x" << h << " " << c.image.width();
        } else {
            EXPECT_EQ(image.pixel(w / 2, h / 10), red) << w << "x" << h << " " << c.image.width();
            EXPECT_EQ(image.pixel(w / 2, h - h / 10), blue) << w << "x" << h << " " << c.image.width();
        }
        // Stretched over the whole canvas: no background colour left at the corners.
        for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_NE(image.pixel(corner), 0xFF00FF00u) << w << "x" << h << " " << c.image.width();
    }

    // A null image leaves the plain colour, which must reach the far corner too.
    const QImage colourOnly = render(50, 40, [](QPainter& painter) {
        scene_painter::paintBackground(painter, QSizeF(50, 40), 0xFF123456u, QImage());
    });
    EXPECT_EQ(colourOnly.pixel(0, 0), 0xFF123456u);
    EXPECT_EQ(colourOnly.pixel(49, 39), 0xFF123456u);
    // With a width that is not a number not even the colour is laid down.
    const QImage nothing = render(50, 40, [](QPainter& painter) {
        scene_painter::paintBackground(painter, QSizeF(std::numeric_limits<double>::quiet_NaN(), 40), 0xFF123456u,
                                       QImage());
    });
    EXPECT_EQ(nothing, blank(50, 40));
}

TEST(Background, ATranslucentColourIsLaidOverBlackOnCanvasAndThumbnail)
{
    // Red at 50 % shows as dark red, whatever was drawn before or lies under it.
    constexpr uint32_t halfRed = 0x80FF0000u;
    // Alpha 0x80 is 128 of 255, so red 255 over black comes to 128, or 0x80, and the result is
    // opaque.
    constexpr QRgb shown = 0xFF800000u;
    for (QColor before : {QColor(Qt::white), QColor(Qt::blue), QColor(Qt::transparent)}) {
        QImage canvas(40, 30, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(before);
        QPainter painter(&canvas);
        scene_painter::paintBackground(painter, QSizeF(40, 30), halfRed, QImage());
        painter.end();
        EXPECT_EQ(canvas.pixel(20, 15), shown) << before.name(QColor::HexArgb).toStdString();
    }

    // The export: ExportRendering.TranslucentBackgroundsAreLaidOverBlackWhateverTheUnderlay.
    preset_preview::ThumbnailInput thumbnail;
    thumbnail.backgroundColor = halfRed;
    thumbnail.canvasWidth = 40;
    thumbnail.canvasHeight = 30;
    const QImage small = preset_preview::renderPresetThumbnail(thumbnail);
    ASSERT_FALSE(small.isNull());
    // The centre is taken from the thumbnail's own size, so the test does not depend on how large
    // it is rendered.
    EXPECT_EQ(small.pixel(small.width() / 2, small.height() / 2), shown);
}

TEST(Background, LargeImageIsAveragedNotSampled)
{
    // One-pixel black and white stripes reduced nineteen times: every output
    // pixel covers nine or ten of each, so it is mid grey. Point or bilinear
    // sampling would land on single stripes and give black or white.
    QImage stripes(1900, 950, QImage::Format_RGB32);
    for (int x = 0; x < stripes.width(); ++x) {
        const QRgb c = x % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0);
        for (int y = 0; y < stripes.height(); ++y)
            stripes.setPixel(x, y, c);
    }
    const QImage image = render(100, 50, [&](QPainter& painter) {
        scene_painter::paintBackground(painter, QSizeF(100, 50), 0xFF00FF00u, stripes);
    });
    for (int x = 10; x < 90; x += 7)
        EXPECT_NEAR(qRed(image.pixel(x, 25)), 128, 24) << x;

    // Reduced across, stretched down a portrait canvas far taller than the
    // device: the height is not enlarged to the canvas's pixels first.
    QImage portraitStripes(1900, 1901, QImage::Format_RGB32);
    for (int y = 0; y < portraitStripes.height(); ++y)
        for (int x = 0; x < portraitStripes.width(); ++x)
            portraitStripes.setPixel(x, y, stripes.pixel(x, 0));
    QElapsedTimer timer;
    timer.start();
    const QImage tall = render(100, 50, [&](QPainter& painter) {
        // The canvas is ten million units high but the device only 50 pixels, so a scaled copy of
        // the full canvas height would cost far too much time and memory.
        scene_painter::paintBackground(painter, QSizeF(100, 1e7), 0xFF00FF00u, portraitStripes);
    });
    EXPECT_LT(timer.elapsed(), 5000);
    for (int x = 10; x < 90; x += 7)
        EXPECT_NEAR(qRed(tall.pixel(x, 25)), 128, 24) << x;
}

TEST(Scene, BackgroundGridThenMarkers)
{
    Scene scene;
    scene.backgroundColor = 0xFF000000u;
    // At (100, 75) there is a vertical grid line but no marker, and the horizontal lines at 50 and
    // 100 are well away. That point shows the grid alone, while (50, 50) shows what lies on top of
    // it.
    scene.gridSize = 50;
    scene.shapes = {shape(ShapeType::filledCircle, 30, 30, 40)}; // centred on the grid crossing (50, 50)
    const SceneLayout layout{QSizeF(200, 100), std::nullopt, false};

    const QImage withGrid = render(
        200, 100, [&](QPainter& painter) { scene_painter::paintScene(painter, scene, QImage(), layout, true); });
    const QImage withoutGrid = render(
        200, 100, [&](QPainter& painter) { scene_painter::paintScene(painter, scene, QImage(), layout, false); });
    EXPECT_EQ(withoutGrid.pixel(100, 75), 0xFF000000u);
    EXPECT_NE(withGrid.pixel(100, 75), 0xFF000000u); // a grid line at x = 100
    EXPECT_GT(qRed(withGrid.pixel(100, 75)), 0);
    EXPECT_EQ(withGrid.pixel(50, 50), kRed); // the marker over the grid
    EXPECT_EQ(withoutGrid.pixel(50, 50), kRed);
}

TEST(Scene, PartsChooseWhatIsDrawn)
{
    Scene scene;
    scene.backgroundColor = 0xFF000000u;
    scene.shapes = {shape(ShapeType::filledCircle, 0, 0, 100), shape(ShapeType::filledCircle, 100, 0, 100)};
    scene.shapes[1].color = 0xFF00FF00u;
    const SceneLayout layout{QSizeF(300, 100), std::nullopt, false};
    // The layout is a parameter because the last checks draw the same scene with placed markers.
    const auto draw = [&](const SceneParts& parts, const SceneLayout& on) {
        return render(300, 100,
                      [&](QPainter& painter) { scene_painter::paintScene(painter, scene, QImage(), on, parts); });
    };

    SceneParts markersOnly;
    markersOnly.background = false;
    // Equal to the markers drawn on their own, which also proves that no background was laid
    // beneath them.
    EXPECT_EQ(draw(markersOnly, layout), render(300, 100, [&](QPainter& painter) {
                  scene_painter::paintMarkers(painter, scene.shapes, layout);
              }));
    SceneParts backgroundOnly;
    backgroundOnly.markers = false;
    EXPECT_EQ(draw(backgroundOnly, layout).pixel(50, 50), 0xFF000000u);
    SceneParts skipped;
    skipped.skip = 1;
    const QImage withoutSecond = draw(skipped, layout);
    EXPECT_EQ(withoutSecond.pixel(50, 50), kRed);
    EXPECT_EQ(withoutSecond.pixel(150, 50), 0xFF000000u);
    SceneParts under;
    // Draws just the markers with a lower index. With two markers, stopping before index 1 gives
    // the same picture as skipping index 1, and 0 draws none of them.
    under.markersBefore = 1; // what lies under the second marker
    EXPECT_EQ(draw(under, layout), withoutSecond);
    under.markersBefore = 0;
    EXPECT_EQ(draw(under, layout).pixel(50, 50), 0xFF000000u);

    // The selected marker in its selected form, in its place in the list.
    SceneParts selected;
    selected.selected = 0;
    // The expected picture is put together by hand in the order paintScene must keep. It has no
    // grid, so default parts must not draw one.
    EXPECT_EQ(draw(selected, layout), render(300, 100, [&](QPainter& painter) {
                  scene_painter::paintBackground(painter, layout.canvas, scene.backgroundColor, QImage());
                  scene_painter::paintMarker(painter, scene.shapes[0], layout, true);
                  scene_painter::paintMarker(painter, scene.shapes[1], layout);
              }));

    // Placed markers are drawn where they are, not kept inside the canvas.
    scene.shapes[1].position = QPointF(250, 0);
    SceneLayout placed = layout;
    placed.placed = true;
    EXPECT_EQ(draw(SceneParts(), placed).pixel(295, 50), 0xFF00FF00u);
    const QImage mapped = draw(SceneParts(), layout);
    EXPECT_EQ(mapped.pixel(250, 50), 0xFF00FF00u);
    EXPECT_EQ(mapped.pixel(295, 50), 0xFF000000u);
}

TEST(Scene, MarkersPerBandCountsTheBandsEachMarkerMayReach)
{
    Scene scene;
    scene.shapes = {
        shape(ShapeType::square, 10, 0, 10),         // device rows 0-20: bands 0-1 with the margin
        shape(ShapeType::circle, 10, 50, 20),        // rows 100-140: bands 4-7
        shape(ShapeType::cross, 10, 30, 10),         // hidden: none
        shape(ShapeType::filledCircle, 10, 150, 10), // below the picture: none
        shape(ShapeType::x, std::numeric_limits<double>::quiet_NaN(), 0, 10), // unbounded: all
    };
    scene.shapes[2].isHidden = true;
    SceneLayout layout{QSizeF(100, 100), std::nullopt, false};
    // Positions must be taken as they are here; otherwise the marker at 150 would be moved back
    // into the canvas and counted.
    layout.placed = true;
    const std::vector<int> counts =
        scene_painter::markersPerBand(scene, layout, QTransform::fromScale(2, 2), 200, 20);
    // Scaled by 2, the 200 device rows make ten bands of 20. The unbounded marker adds one to
    // each, the square one more to bands 0-1 and the circle one more to bands 4-7. Its rows
    // 100-140 fill bands 5 and 6, and the margin adds a neighbour on both sides.
    EXPECT_EQ(counts, (std::vector<int>{2, 2, 1, 1, 2, 2, 2, 2, 1, 1}));
    // A last band shorter than the rest, and nothing to count.
    EXPECT_EQ(scene_painter::markersPerBand(scene, layout, QTransform::fromScale(2, 2), 190, 40).size(), 5u);
    EXPECT_TRUE(scene_painter::markersPerBand(scene, layout, QTransform(), 0, 20).empty());
}

TEST(SelectionOverlay, FrameHandlesAndDeleteButton)
{
    // Marker square (60, 60)-(160, 160); delete button (144, 48)-(172, 76).
    const auto geometry = SelectionGeometry::forMarker(QRectF(60, 60, 100, 100));
    const QImage image = render(240, 240, [&](QPainter& painter) { paintSelectionOverlay(painter, geometry); });
    const QRgb white = 0xFFFFFFFFu;

    // The frame: 2 wide along the inside, nothing further in.
    EXPECT_EQ(image.pixel(60, 110), white);
    EXPECT_EQ(image.pixel(61, 110), white);
    EXPECT_TRUE(clear(image, 62, 110));
    EXPECT_EQ(image.pixel(110, 159), white);
    EXPECT_TRUE(clear(image, 110, 157));
    EXPECT_TRUE(clear(image, 59, 110));
    EXPECT_TRUE(clear(image, 110, 110));

    // Handles: white discs of radius 8 on the corners, a faint border and a
    // shadow below.
    for (QPointF corner : {QPointF(60, 60), QPointF(60, 160), QPointF(160, 160)}) {
        const int x = int(corner.x()), y = int(corner.y());
        EXPECT_EQ(image.pixel(x, y), white) << x << "," << y;
        // About 5.8 from the centre, so inside the disc of radius 8. The next probe is on its rim,
        // where the border darkens the white, and the shadow probe is about 8.5 away, just past
        // the rim. At (14, 14) the distance is almost 20, beyond the shadow's reach.
        EXPECT_EQ(image.pixel(x - 5, y + 3), white) << x << "," << y;
        const QRgb border = image.pixel(x - 8, y);
        EXPECT_GT(qAlpha(border), 128) << x << "," << y;
        EXPECT_LT(qRed(border), 255) << x << "," << y;
        const int shadow = qAlpha(image.pixel(x + 3, y + 8));
        EXPECT_GT(shadow, 0) << x << "," << y;
        EXPECT_LT(shadow, 40) << x << "," << y;
        EXPECT_TRUE(clear(image, x + 14, y + 14)) << x << "," << y;
    }

    // Delete button: red disc centred on (158, 62), white mark through its
    // centre, drawn over the top-right handle.
    EXPECT_EQ(image.pixel(158, 71), 0xFFFF5252u);
    EXPECT_EQ(image.pixel(149, 62), 0xFFFF5252u);
    EXPECT_EQ(image.pixel(158, 62), white);
    // The centre of this pixel is 3.5 right of and 3.5 above the button's centre, so it lies on a
    // diagonal stroke of the mark.
    EXPECT_EQ(image.pixel(161, 58), white);
    EXPECT_TRUE(clear(image, 158, 30));
}

TEST(ImageDecoding, DecodesOrRefuses)
{
    const QByteArray png = testsupport::qtPng(testsupport::solidImage(7, 5, Qt::blue));
    const auto image = decodeUiImageBytes(png);
    // Must stop the test on failure, since the next line dereferences the result.
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(7, 5));
    EXPECT_FALSE(decodeUiImageBytes(QByteArray()));
    EXPECT_FALSE(decodeUiImageBytes(QByteArray("garbage bytes")));
    // A file cut short must be refused as a whole, not returned as a partly decoded picture.
    EXPECT_FALSE(decodeUiImageBytes(png.left(png.size() / 2)));
}
