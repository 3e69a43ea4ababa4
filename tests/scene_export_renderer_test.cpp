#include "painters/scene_export_renderer.h"
#include "painters/scene_painter.h"
#include "services/image_resampler.h"
#include "support/test_support.h"

#include <QPainter>
#include <QTransform>
#include <algorithm>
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
        // The export has no alpha channel (its background is opaque); the pixels are the same.
        EXPECT_FALSE(exported->hasAlphaChannel());
        EXPECT_EQ(exported->convertToFormat(onCanvas.format()), onCanvas) << c.canvas.width();
    }
}

TEST(ExportRendering, LayoutFallsBackToTheReferenceThenTheWindow)
{
    ExportCanvas c = canvasOf(0, 0);
    c.referenceSize = QSizeF(300, 200);
    c.windowSize = QSizeF(500, 400);
    EXPECT_EQ(exportLayoutSize(c), QSizeF(300, 200));
    EXPECT_EQ(exportRenderPixelSize(c), QSize(300, 200));
    c.referenceSize = QSizeF(1, 200);
    EXPECT_EQ(exportLayoutSize(c), QSizeF(500, 400));
    c.devicePixelRatio = 1.5;
    EXPECT_EQ(exportRenderPixelSize(c), QSize(750, 600));
}

namespace {

// A scene with every kind of marker, a translucent background colour and a
// background image, laid out on a 400 x 250 canvas.
Scene busyScene()
{
    Scene scene;
    scene.backgroundColor = 0xC000E676u;
    QImage picture(90, 40, QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 90; ++x)
            picture.setPixel(x, y, qRgb(2 * x, 5 * y, 120));
    scene.backgroundImageBytes = testsupport::qtPng(picture);
    for (int k = 0; k < kShapeTypeCount; ++k) {
        ShapeItem s = filled(15 + 60 * k, 20 + 30 * k, 40 + 5 * k, 0xFF000000u | (0x3A2B1Cu * (k + 2)));
        s.type = static_cast<ShapeType>(k);
        scene.shapes.push_back(s);
    }
    return scene;
}

int maxChannelDifference(const QImage& a, const QImage& b)
{
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int worst = 0;
    for (int r = 0; r < x.height(); ++r) {
        for (int c = 0; c < x.width(); ++c) {
            const QRgb p = x.pixel(c, r);
            const QRgb q = y.pixel(c, r);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return worst;
}

// Pixels of row `y` between the backdrop and the marker colour (by the red
// channel) around the first edge left of `x`.
int blurredEdgeWidth(const QImage& image, int y, int x, int backdropRed, int markerRed)
{
    const int low = std::min(backdropRed, markerRed) + 8;
    const int high = std::max(backdropRed, markerRed) - 8;
    int width = 0;
    for (int i = x; i >= 0; --i) {
        const int red = qRed(image.pixel(i, y));
        if (red >= low && red <= high)
            ++width;
        else if (width > 0)
            break;
    }
    return width;
}

} // namespace

TEST(ExportRendering, DirectRenderingAtTheCanvasSizeIsTheCanvasRendering)
{
    const Scene scene = busyScene();
    for (const double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        ExportCanvas c = canvasOf(400, 250, dpr);
        c.referenceSize = QSizeF(380, 240);
        const auto canvasRendering = renderSceneForExport(scene, c);
        ASSERT_TRUE(canvasRendering);
        const auto direct = renderSceneForExportAt(scene, c, canvasRendering->size(), false);
        ASSERT_TRUE(direct);
        EXPECT_EQ(*direct, *canvasRendering);

        // Turned, it is the canvas rendering turned a quarter clockwise (up to
        // antialiasing rounding along edges).
        const QImage turned = canvasRendering->transformed(QTransform().rotate(90));
        const auto directTurned = renderSceneForExportAt(scene, c, turned.size(), true);
        ASSERT_TRUE(directTurned);
        ASSERT_EQ(directTurned->size(), turned.size());
        EXPECT_LE(maxChannelDifference(*directTurned, turned), 40);
        // The top-left corner of the canvas lands at the top-right.
        EXPECT_EQ(directTurned->pixel(directTurned->width() - 1, 0), turned.pixel(turned.width() - 1, 0));
    }
}

TEST(ExportRendering, TranslucentBackgroundsAreLaidOverBlackWhateverTheUnderlay)
{
    // Red at 50 % is exported as the opaque dark red the canvas shows, for
    // JPEG (white underlay) and PNG (transparent underlay) alike.
    Scene scene;
    scene.backgroundColor = 0x80FF0000u;
    for (QColor underlay : {QColor(Qt::white), QColor(Qt::transparent)}) {
        const auto image = renderSceneForExportAt(scene, canvasOf(40, 20), QSize(80, 40), false, underlay);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixel(40, 20), 0xFF800000u) << underlay.name(QColor::HexArgb).toStdString();
        EXPECT_FALSE(image->hasAlphaChannel());
    }
    EXPECT_FALSE(renderSceneForExportAt(scene, canvasOf(40, 20), QSize(0, 40), false));
    EXPECT_FALSE(renderSceneForExportAt(scene, canvasOf(40, 20), QSize(30000, 40), false));
}

TEST(ExportRendering, DirectRenderingKeepsMarkerEdgesSharpAt7680Wide)
{
    // A 1600 x 900 canvas exported as "TV 4K (3840w)" at scale 2: 7680 x 4320.
    // Drawn at the canvas size and enlarged 4.8 times, an edge is a ramp of
    // about five pixels; drawn at the final size it stays one or two wide.
    Scene scene;
    scene.backgroundColor = 0xFF000000u;
    scene.shapes.push_back(filled(400, 300, 200, 0xFFFFFFFFu));
    const ExportCanvas c = canvasOf(1600, 900);
    const QSize output(7680, 4320);

    const auto direct = renderSceneForExportAt(scene, c, output, false);
    ASSERT_TRUE(direct);
    const auto canvasRendering = renderSceneForExport(scene, c);
    ASSERT_TRUE(canvasRendering);
    const QImage enlarged =
        resampleImage(*canvasRendering, output.width(), output.height(), ResampleFilter::bilinear);

    // The disc's centre row (400 * 4.8 from the top).
    const int y = 1920;
    const int insideX = 2400;
    EXPECT_LE(blurredEdgeWidth(*direct, y, insideX, 0, 255), 2);
    EXPECT_GE(blurredEdgeWidth(enlarged, y, insideX, 0, 255), 4);

    // Same place and size: the left edge crosses mid-grey at the same column
    // (within a pixel) in both.
    auto midColumn = [&](const QImage& image) {
        for (int x = insideX; x >= 0; --x)
            if (qRed(image.pixel(x, y)) < 128)
                return x;
        return -1;
    };
    EXPECT_NEAR(midColumn(*direct), midColumn(enlarged), 1);
    // The disc is inset by 6 % of the side plus 4 (416 on the canvas).
    EXPECT_NEAR(midColumn(*direct), 416 * 4.8, 1);
}
