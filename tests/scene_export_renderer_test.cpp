#include "painters/scene_export_renderer.h"
#include "painters/scene_painter.h"
#include "support/test_support.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace {

ExportCanvas canvasOf(double w, double h, double dpr = 1.0)
{
    ExportCanvas c;
    c.canvasSize = QSizeF(w, h);
    c.windowSize = QSizeF(w, h);
    c.referenceSize = QSizeF(w, h);
    c.devicePixelRatio = dpr;
    return c;
}

ShapeItem filled(double x, double y, double size, uint32_t color)
{
    ShapeItem s;
    s.type = ShapeType::filledCircle;
    s.position = QPointF(x, y);
    s.size = size;
    s.color = color;
    return s;
}

} // namespace

TEST(ExportRendering, PixelSizeFollowsTheClampedRatio)
{
    struct Case {
        double dpr;
        QSize expected;
    } cases[] = {{1.0, {1600, 900}}, {1.25, {2000, 1125}}, {3.0, {3200, 1800}}, {0.5, {1600, 900}}};
    for (const auto& c : cases) {
        const auto image = renderSceneForExport(Scene(), canvasOf(1600, 900, c.dpr));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected) << c.dpr;
    }
}

TEST(ExportRendering, UnusableCanvasFallsBackOrFails)
{
    ExportCanvas c = canvasOf(0, 0);
    c.windowSize = QSizeF(300, 200);
    const auto fromWindow = renderSceneForExport(Scene(), c);
    ASSERT_TRUE(fromWindow);
    EXPECT_EQ(fromWindow->size(), QSize(300, 200));

    c.windowSize = QSizeF(1, 500);
    EXPECT_FALSE(renderSceneForExport(Scene(), c));
    EXPECT_FALSE(renderSceneForExport(Scene(), canvasOf(100000, 100000)));
}

TEST(ExportRendering, BackgroundVisibleMarkersOnly)
{
    Scene scene;
    scene.backgroundColor = 0xFF0000FFu;
    scene.shapes.push_back(filled(0, 0, 100, 0xFFFF0000u));
    ShapeItem hidden = filled(300, 0, 100, 0xFF00FF00u);
    hidden.isHidden = true;
    scene.shapes.push_back(hidden);
    ShapeItem locked = filled(300, 100, 100, 0xFFFFFF00u);
    locked.isLocked = true;
    scene.shapes.push_back(locked);
    scene.showGrid = true;

    const auto image = renderSceneForExport(scene, canvasOf(400, 200));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(50, 50), 0xFFFF0000u);   // marker
    EXPECT_EQ(image->pixel(350, 50), 0xFF0000FFu);  // hidden marker not drawn
    EXPECT_EQ(image->pixel(350, 150), 0xFFFFFF00u); // locked marker drawn
    EXPECT_EQ(image->pixel(200, 16), 0xFF0000FFu);  // no grid line
}

TEST(ExportRendering, BackgroundTurnedWhenOrientationsDiffer)
{
    // A portrait image: red top half, blue bottom half.
    QImage portrait(20, 40, QImage::Format_RGB32);
    portrait.fill(Qt::red);
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 20; ++x)
            portrait.setPixel(x, y, qRgb(0, 0, 255));
    Scene scene;
    scene.backgroundImageBytes = testsupport::qtPng(portrait);
    const auto image = renderSceneForExport(scene, canvasOf(400, 200));
    ASSERT_TRUE(image);
    // Turned a quarter turn counter-clockwise: the top (red) ends on the left.
    EXPECT_EQ(image->pixel(20, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(380, 100), qRgb(0, 0, 255));

    // A landscape image on a portrait output is turned the same way, as the
    // editor canvas shows it: the image turned clockwise comes back upright.
    QImage landscape = portrait.transformed(QTransform().rotate(90));
    scene.backgroundImageBytes = testsupport::qtPng(landscape);
    const auto upright = renderSceneForExport(scene, canvasOf(200, 400));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixel(100, 20), qRgb(255, 0, 0));
    EXPECT_EQ(upright->pixel(100, 380), qRgb(0, 0, 255));

    // Undecodable or enormous claimed backgrounds are skipped.
    scene.backgroundImageBytes = "not an image";
    scene.backgroundColor = 0xFF123456u;
    const auto plain = renderSceneForExport(scene, canvasOf(50, 50));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->pixel(25, 25), 0xFF123456u);
}

TEST(ExportRendering, MarkersFollowTheReferenceMapping)
{
    // Stored on a 200x100 canvas, rendered on 400x200: scale 2.
    Scene scene;
    scene.shapes.push_back(filled(140, 0, 60, 0xFFFF0000u)); // touching the right edge
    ExportCanvas c = canvasOf(400, 200);
    c.referenceSize = QSizeF(200, 100);
    const auto image = renderSceneForExport(scene, c);
    ASSERT_TRUE(image);
    // Rendered side 120 at x = 280.
    EXPECT_EQ(image->pixel(340, 60), 0xFFFF0000u);
    EXPECT_NE(image->pixel(260, 60), 0xFFFF0000u);

    // Absurd values neither crash nor hang.
    scene.shapes = {filled(1e308, -1e308, 1e308, 0xFFFF0000u), filled(5, 5, -1, 0xFF00FF00u)};
    EXPECT_TRUE(renderSceneForExport(scene, canvasOf(100, 100)));
}

TEST(ExportRendering, SamePixelsAsTheScenePainterOnTheCanvas)
{
    // Every kind, a hidden marker, one partly outside, a background image that
    // is turned; selection and grid flags must not show in the export.
    Scene scene;
    scene.backgroundColor = 0xFF00E676u;
    QImage landscape(60, 30, QImage::Format_RGB32);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 60; ++x)
            landscape.setPixel(x, y, qRgb(4 * x, 8 * y, 90));
    scene.backgroundImageBytes = testsupport::qtPng(landscape);
    for (int k = 0; k < kShapeTypeCount; ++k) {
        ShapeItem s = filled(10 + 40 * k, 15 + 50 * k, 30 + 7 * k, 0xFF000000u | (0x2A3B4Cu * (k + 1)));
        s.type = static_cast<ShapeType>(k);
        scene.shapes.push_back(s);
    }
    ShapeItem hidden = filled(100, 100, 80, 0xFFFFFFFFu);
    hidden.isHidden = true;
    scene.shapes.push_back(hidden);
    scene.shapes.push_back(filled(230, 380, 90, 0xFF8000FFu));
    scene.selectedIndex = 0;
    scene.showGrid = true;

    struct Case {
        QSizeF canvas;
        std::optional<QSizeF> reference;
    } cases[] = {{QSizeF(250, 400), std::nullopt}, {QSizeF(375, 600), QSizeF(250, 400)}};
    for (const auto& c : cases) {
        ExportCanvas export_;
        export_.canvasSize = c.canvas;
        export_.windowSize = c.canvas;
        export_.referenceSize = c.reference;
        const auto exported = renderSceneForExport(scene, export_);
        ASSERT_TRUE(exported);

        QImage onCanvas(c.canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
        onCanvas.fill(Qt::transparent);
        QPainter painter(&onCanvas);
        scene_painter::paintScene(painter, scene, landscape, SceneLayout{c.canvas, c.reference, false}, false);
        painter.end();
        EXPECT_EQ(*exported, onCanvas) << c.canvas.width();
    }
}
