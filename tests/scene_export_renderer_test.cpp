#include "core/canvas_render_helpers.h"
#include "core/reduced_row_reader.h"
#include "core/scene.h"
#include "painters/scene_export_renderer.h"
#include "painters/scene_painter.h"
#include "services/export_service.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace {

// The whole picture drawn in one band.
std::optional<QImage> drawWhole(const Scene& scene, const ExportCanvas& canvas, QSize output, bool turn = false)
{
    const auto renderer = SceneBandRenderer::prepare(scene, canvas, output, turn);
    if (!renderer)
        return std::nullopt;
    QImage image(output, QImage::Format_RGB32);
    if (!renderer->render(image, 0))
        return std::nullopt;
    return image;
}

// The canvas rendering: the picture at the canvas's pixel size.
std::optional<QImage> drawAtCanvasSize(const Scene& scene, const ExportCanvas& canvas)
{
    const auto size = exportRenderPixelSize(canvas);
    return size ? drawWhole(scene, canvas, *size) : std::nullopt;
}

// The picture drawn band by band, `rows` rows a band, and put together.
QImage drawInBands(const Scene& scene, const ExportCanvas& canvas, QSize output, bool turn, int rows)
{
    const auto renderer = SceneBandRenderer::prepare(scene, canvas, output, turn);
    if (!renderer)
        return {};
    QImage whole(output, QImage::Format_RGB32);
    QImage band(output.width(), rows, QImage::Format_RGB32);
    for (int top = 0; top < output.height(); top += rows) {
        const int count = std::min(rows, output.height() - top);
        QImage part = band.copy(0, 0, output.width(), count);
        EXPECT_TRUE(renderer->render(part, top));
        for (int y = 0; y < count; ++y)
            std::memcpy(whole.scanLine(top + y), part.constScanLine(y), size_t(whole.bytesPerLine()));
    }
    return whole;
}

// The export as it was drawn before bands: one raster of the output size, the
// background decoded whole, everything through paintScene.
QImage wholeRasterOracle(const Scene& scene, const ExportCanvas& canvas, QSize output, bool turn)
{
    const QSizeF o = *exportLayoutSize(canvas);
    QImage raster(output, QImage::Format_RGB32);
    raster.fill(Qt::black);
    QPainter painter(&raster);
    const QSize upright = turn ? output.transposed() : output;
    if (turn) {
        painter.translate(output.width(), 0);
        painter.rotate(90);
    }
    painter.scale(upright.width() / o.width(), upright.height() / o.height());
    const auto background = decodeUiImageBytes(sceneBackgroundBytes(scene));
    scene_painter::paintScene(painter, scene, background ? *background : QImage(),
                              SceneLayout{o, canvas.referenceSize, false}, false);
    painter.end();
    return raster;
}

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
        const auto image = drawAtCanvasSize(Scene(), canvasOf(1600, 900, c.dpr));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->size(), c.expected) << c.dpr;
    }
}

TEST(ExportRendering, UnusableCanvasFallsBackOrFails)
{
    ExportCanvas c = canvasOf(0, 0);
    c.windowSize = QSizeF(300, 200);
    const auto fromWindow = drawAtCanvasSize(Scene(), c);
    ASSERT_TRUE(fromWindow);
    EXPECT_EQ(fromWindow->size(), QSize(300, 200));

    c.windowSize = QSizeF(1, 500);
    EXPECT_FALSE(drawAtCanvasSize(Scene(), c));
    EXPECT_FALSE(drawAtCanvasSize(Scene(), canvasOf(100000, 100000)));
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

    const auto image = drawAtCanvasSize(scene, canvasOf(400, 200));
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
    const auto image = drawAtCanvasSize(scene, canvasOf(400, 200));
    ASSERT_TRUE(image);
    // Turned a quarter turn counter-clockwise: the top (red) ends on the left.
    EXPECT_EQ(image->pixel(20, 100), qRgb(255, 0, 0));
    EXPECT_EQ(image->pixel(380, 100), qRgb(0, 0, 255));

    // A landscape image on a portrait output is turned the same way, as the
    // editor canvas shows it: the image turned clockwise comes back upright.
    QImage landscape = portrait.transformed(QTransform().rotate(90));
    scene.backgroundImageBytes = testsupport::qtPng(landscape);
    const auto upright = drawAtCanvasSize(scene, canvasOf(200, 400));
    ASSERT_TRUE(upright);
    EXPECT_EQ(upright->pixel(100, 20), qRgb(255, 0, 0));
    EXPECT_EQ(upright->pixel(100, 380), qRgb(0, 0, 255));

    // Undecodable or enormous claimed backgrounds are skipped.
    scene.backgroundImageBytes = "not an image";
    scene.backgroundColor = 0xFF123456u;
    const auto plain = drawAtCanvasSize(scene, canvasOf(50, 50));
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
    const auto image = drawAtCanvasSize(scene, c);
    ASSERT_TRUE(image);
    // Rendered side 120 at x = 280.
    EXPECT_EQ(image->pixel(340, 60), 0xFFFF0000u);
    EXPECT_NE(image->pixel(260, 60), 0xFFFF0000u);

    // Absurd values neither crash nor hang.
    scene.shapes = {filled(1e308, -1e308, 1e308, 0xFFFF0000u), filled(5, 5, -1, 0xFF00FF00u)};
    EXPECT_TRUE(drawAtCanvasSize(scene, canvasOf(100, 100)));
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
        const auto exported = drawAtCanvasSize(scene, export_);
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
        // What the editor canvas shows at that ratio.
        QImage onCanvas(*exportRenderPixelSize(c), QImage::Format_RGB32);
        onCanvas.fill(Qt::black);
        QPainter painter(&onCanvas);
        painter.scale(dpr, dpr);
        const auto background = decodeUiImageBytes(scene.backgroundImageBytes);
        scene_painter::paintScene(painter, scene, *background,
                                  SceneLayout{*exportLayoutSize(c), c.referenceSize, false}, false);
        painter.end();
        const auto canvasRendering = drawAtCanvasSize(scene, c);
        ASSERT_TRUE(canvasRendering);
        EXPECT_EQ(*canvasRendering, onCanvas);

        // Turned, it is the canvas rendering turned a quarter clockwise (up to
        // antialiasing rounding along edges).
        const QImage turned = canvasRendering->transformed(QTransform().rotate(90));
        const auto directTurned = drawWhole(scene, c, turned.size(), true);
        ASSERT_TRUE(directTurned);
        ASSERT_EQ(directTurned->size(), turned.size());
        EXPECT_LE(maxChannelDifference(*directTurned, turned), 40);
        // The top-left corner of the canvas lands at the top-right.
        EXPECT_EQ(directTurned->pixel(directTurned->width() - 1, 0), turned.pixel(turned.width() - 1, 0));
    }
}

TEST(ExportRendering, TranslucentBackgroundsAreLaidOverBlack)
{
    // Red at 50 % is exported as the opaque dark red the canvas shows.
    Scene scene;
    scene.backgroundColor = 0x80FF0000u;
    const auto image = drawWhole(scene, canvasOf(40, 20), QSize(80, 40), false);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(40, 20), 0xFF800000u);
    EXPECT_FALSE(image->hasAlphaChannel());
    EXPECT_FALSE(SceneBandRenderer::prepare(scene, canvasOf(40, 20), QSize(0, 40), false));
    EXPECT_FALSE(SceneBandRenderer::prepare(scene, canvasOf(40, 20), QSize(30000, 40), false));
}

TEST(ExportRendering, DirectRenderingKeepsMarkerEdgesSharpAt7680Wide)
{
    // A 1600 x 900 canvas exported as "TV 4K (3840w)" at scale 2: 7680 x 4320,
    // drawn in bands. Drawn at the final size an edge stays one or two pixels
    // wide (enlarging the canvas rendering 4.8 times would make it about five).
    Scene scene;
    scene.backgroundColor = 0xFF000000u;
    scene.shapes.push_back(filled(400, 300, 200, 0xFFFFFFFFu));
    const auto renderer = SceneBandRenderer::prepare(scene, canvasOf(1600, 900), QSize(7680, 4320), false);
    ASSERT_TRUE(renderer);
    // The disc's centre row (400 * 4.8 from the top), in a band of its own.
    QImage band(7680, 16, QImage::Format_RGB32);
    ASSERT_TRUE(renderer->render(band, 1920 - 8));
    const QImage row = band.copy(0, 8, 7680, 1);
    const int insideX = 2400;
    EXPECT_LE(blurredEdgeWidth(row, 0, insideX, 0, 255), 2);
    auto midColumn = [&](const QImage& image) {
        for (int x = insideX; x >= 0; --x)
            if (qRed(image.pixel(x, 0)) < 128)
                return x;
        return -1;
    };
    // The disc is inset by 6 % of the side plus 4 (416 on the canvas).
    EXPECT_NEAR(midColumn(row), 416 * 4.8, 1);
}

namespace {

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(95);
    writer.write(image);
    return bytes;
}

// A smooth picture, the same at any size it is reduced to.
QImage smoothGradient(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, 128));
    return image;
}

QImage gradient(int w, int h, bool translucent = false)
{
    QImage image(w, h, translucent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba((x * 255) / w, (y * 255) / h, (x * y) % 256, translucent ? 40 + (x % 200) : 255));
    return image;
}

} // namespace

class BandsAndWholeRaster : public testing::TestWithParam<bool> {};

TEST_P(BandsAndWholeRaster, SamePixels)
{
    // Every marker kind (some across band edges, one partly outside), on flat
    // colour and on image backgrounds (turned or not, translucent, enlarged
    // and reduced by whole and non-whole scales), upright and turned, and the
    // fit into 10000 pixels; bands of odd heights. The oracle is one raster of
    // the output size drawn by paintScene with the background decoded whole.
    // An upright flat picture is exact, X markers included (drawn as one
    // filled outline, not as wide lines that Qt cuts to the band in floating
    // point); elsewhere each band is drawn under its own translation, and
    // Qt's raster engine rounds a few pixels differently: bilinear sample
    // positions of an image (from the inverted matrix) and turned outlines.
    const bool withX = GetParam();
    Scene markers;
    markers.backgroundColor = 0xFF00B140u;
    for (int k = 0; k < 2 * kShapeTypeCount; ++k) {
        ShapeItem s = filled(13 + 61 * k, 7 + 23 * k, 25 + 9 * k, 0xFF000000u | (0x5A2B1Cu * (k + 3)));
        s.type = static_cast<ShapeType>(k % kShapeTypeCount);
        if (s.type == ShapeType::x && !withX)
            s.type = ShapeType::cross;
        markers.shapes.push_back(s);
    }
    markers.shapes.push_back(filled(700, 200, 150, 0xFFFFFFFFu)); // partly outside
    Scene landscapePhoto = markers;
    landscapePhoto.backgroundImageBytes = testsupport::qtPng(gradient(90, 50));
    Scene portraitPhoto = markers;
    portraitPhoto.backgroundImageBytes = testsupport::qtPng(gradient(40, 70));
    Scene translucentPhoto = markers;
    translucentPhoto.backgroundImageBytes = testsupport::qtPng(gradient(120, 64, true));
    Scene jpegPhoto = markers;
    jpegPhoto.backgroundImageBytes = encoded(gradient(300, 170), "jpeg");
    // Larger than it is drawn: by less than twice (sampled whole) and by more
    // (reduced first).
    Scene slightlyLarger = markers;
    slightlyLarger.backgroundImageBytes = testsupport::qtPng(gradient(700, 400));
    Scene muchLarger = markers;
    muchLarger.backgroundImageBytes = encoded(gradient(1700, 900), "jpeg");

    struct Case {
        const char* name;
        const Scene* scene;
        QSizeF canvas;
        QSize output;
        bool turn;
        int rows;
    } cases[] = {
        {"flat, upright", &markers, {800, 450}, {1333, 750}, false, 37},
        {"flat, turned", &markers, {800, 450}, {450, 800}, true, 16},
        {"flat, turned, non-whole scale", &markers, {800, 450}, {562, 999}, true, 23},
        {"landscape photo", &landscapePhoto, {800, 450}, {1920, 1080}, false, 64},
        {"portrait photo turned on the canvas", &portraitPhoto, {800, 450}, {1280, 720}, false, 13},
        {"portrait output of a landscape photo", &landscapePhoto, {800, 450}, {720, 1280}, true, 29},
        {"portrait photo on a portrait output", &portraitPhoto, {800, 450}, {405, 720}, true, 9},
        {"translucent photo", &translucentPhoto, {800, 450}, {999, 562}, false, 11},
        {"jpeg photo", &jpegPhoto, {800, 450}, {400, 225}, false, 7},
        {"photo under twice the drawn size", &slightlyLarger, {800, 450}, {480, 270}, false, 19},
        {"photo over twice the drawn size", &muchLarger, {800, 450}, {333, 187}, false, 10},
        {"photo over twice the drawn size, turned", &muchLarger, {800, 450}, {187, 333}, true, 10},
        {"fit into 10000 wide", &markers, {12000, 300}, {10000, 250}, false, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ExportCanvas canvas = canvasOf(c.canvas.width(), c.canvas.height());
        const QImage bands = drawInBands(*c.scene, canvas, c.output, c.turn, c.rows);
        ASSERT_FALSE(bands.isNull());
        const QImage oracle = wholeRasterOracle(*c.scene, canvas, c.output, c.turn);
        EXPECT_TRUE(*drawWhole(*c.scene, canvas, c.output, c.turn) == oracle);
        int differing = 0;
        for (int y = 0; y < oracle.height(); ++y) {
            const auto* p = reinterpret_cast<const QRgb*>(bands.constScanLine(y));
            const auto* q = reinterpret_cast<const QRgb*>(oracle.constScanLine(y));
            for (int x = 0; x < oracle.width(); ++x)
                differing += p[x] != q[x];
        }
        if (!c.scene->backgroundImageBytes.size() && !c.turn)
            EXPECT_EQ(differing, 0) << "worst channel difference " << maxChannelDifference(bands, oracle);
        // Bounds for bands of a few rows (the more band edges, the more cut
        // strokes); the export's bands are a hundred rows high or more.
        EXPECT_LE(maxChannelDifference(bands, oracle), 4);
        EXPECT_LE(differing, oracle.width() * oracle.height() / 200) << differing;
    }
}

INSTANTIATE_TEST_SUITE_P(ExportRendering, BandsAndWholeRaster, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WithXMarkers") : std::string("OtherMarkers");
                         });

TEST(ExportRendering, WrittenPngIsTheWholeRaster)
{
    // The file as the export writes it (bands on every worker, packed,
    // filtered, compressed) against the whole raster: a band drawn into the
    // wrong buffer or written out of place shows as whole blocks of wrong
    // pixels, far beyond the rounding bound.
    // Upright and flat, the file is the whole raster exactly, X markers
    // across band edges included; over an image within the band bound.
    Scene mixed = busyScene();
    Scene crosses;
    crosses.backgroundColor = 0xFF00B140u;
    for (int k = 0; k < 80; ++k) {
        ShapeItem s =
            filled(5 + (k % 10) * 39, 4 + (k / 10) * 30, 24 + k % 13, 0xFF000000u | (0x4B3A29u * (k + 1)));
        s.type = static_cast<ShapeType>(k % kShapeTypeCount);
        mixed.shapes.push_back(s);
        s.type = ShapeType::x;
        crosses.shapes.push_back(s);
    }
    const ExportCanvas canvas = canvasOf(400, 250);
    for (const Scene* scene : {&mixed, &crosses}) {
        for (const ExportSize size : {ExportSize::desktop, ExportSize::tv4k}) {
            ExportOptions options;
            options.format = ExportFormat::png;
            options.size = size;
            const auto bytes = export_service::exportSceneBytes(*scene, canvas, options);
            ASSERT_TRUE(bytes) << bytes.error().toStdString();
            const QImage written = QImage::fromData(*bytes, "PNG");
            ASSERT_FALSE(written.isNull());
            const QImage oracle = wholeRasterOracle(*scene, canvas, written.size(), false);
            // A sampled background image rounds a few pixels differently
            // in each band (BandsAndWholeRaster).
            const int bound = scene->backgroundImageBytes.isEmpty() ? 0 : 4;
            EXPECT_LE(maxChannelDifference(written, oracle), bound) << written.width();
        }
    }
}

TEST(ExportRendering, LargeBackgroundIsDecodedAtTheSizeItIsDrawn)
{
    // A background of more than 16 MiB decoded is never held whole: read row
    // by row and reduced as the bands need it when it covers the output
    // unturned (the upright cases here), else decoded straight at the size
    // it is drawn (JPEG reduces while decoding, PNG is reduced once). The
    // picture then samples other pixels than paintScene drawing the whole
    // photo does, and differs from it by up to this many levels on smooth
    // pictures. Smaller ones are exact (BandsAndWholeRaster).
    constexpr int kBound = 12;
    const QImage landscape = smoothGradient(2600, 1700);
    const QImage portrait = smoothGradient(1700, 2600);
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize output;
        bool turn;
    } cases[] = {
        {"jpeg, reduced ten times", encoded(landscape, "jpeg"), {240, 135}, false},
        {"png, reduced less than twice", encoded(landscape, "png"), {1600, 900}, false},
        {"jpeg turned on the canvas", encoded(portrait, "jpeg"), {400, 225}, false},
        {"png on a portrait output", encoded(landscape, "png"), {225, 400}, true},
    };
    const ExportCanvas canvas = canvasOf(800, 450);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.backgroundImageBytes = c.bytes;
        const auto picture = drawWhole(scene, canvas, c.output, c.turn);
        ASSERT_TRUE(picture);
        EXPECT_LE(maxChannelDifference(*picture, wholeRasterOracle(scene, canvas, c.output, c.turn)), kBound);
    }

    // An image that does not decode is left out, and said so.
    Scene scene;
    scene.backgroundImageBytes = "not an image";
    const auto renderer = SceneBandRenderer::prepare(scene, canvas, QSize(240, 135), false);
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(renderer->backgroundLeftOut());
    Scene plain;
    EXPECT_FALSE(SceneBandRenderer::prepare(plain, canvas, QSize(240, 135), false)->backgroundLeftOut());
}

TEST(ExportRendering, PreviewIsTheExportFittedIntoItsBox)
{
    const Scene scene = busyScene();
    const ExportCanvas canvas = canvasOf(400, 250, 2.0);
    const auto preview = renderScenePreview(scene, canvas, QSize(320, 320));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->size(), QSize(320, 200));
    EXPECT_EQ(*preview, *drawWhole(scene, canvas, QSize(320, 200)));
    // Never enlarged; nothing without a usable canvas.
    EXPECT_EQ(renderScenePreview(scene, canvasOf(400, 250), QSize(920, 360))->size(), QSize(400, 250));
    EXPECT_FALSE(renderScenePreview(scene, canvasOf(0, 0), QSize(920, 360)));
}

TEST(ExportRendering, StreamedBackgroundIsItsReducedRowsInAnyBands)
{
    // A large PNG or JPEG over the whole output, unturned and reduced on both
    // axes, is read row by row: the picture is the reader's rows one for one
    // (an opaque one) or those rows laid over the backdrop colour (one with
    // alpha), whatever the bands and the order they are drawn in.
    const QImage opaque = smoothGradient(2600, 1700);
    const QImage translucent = gradient(2600, 1700, true);
    const ExportCanvas canvas = canvasOf(800, 450);
    const QSize output(400, 225);
    for (const QByteArray& bytes :
         {encoded(opaque, "png"), encoded(opaque, "jpeg"), testsupport::qtPng(translucent)}) {
        Scene scene;
        scene.backgroundColor = 0xFF2040A0u;
        scene.backgroundImageBytes = bytes;
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, output, false);
        ASSERT_TRUE(renderer);
        EXPECT_TRUE(renderer->backgroundStreamed());
        auto reader = ReducedRowReader::open(bytes, output);
        ASSERT_TRUE(reader);
        QImage rows(output, reader->format());
        for (int y = 0; y < output.height(); ++y)
            ASSERT_TRUE(reader->readRow(rows.scanLine(y)));
        QImage expected(output, QImage::Format_RGB32);
        expected.fill(QColor::fromRgba(scene.backgroundColor));
        QPainter(&expected).drawImage(0, 0, rows);

        const auto whole = drawWhole(scene, canvas, output);
        ASSERT_TRUE(whole);
        EXPECT_TRUE(*whole == expected);
        EXPECT_TRUE(drawInBands(scene, canvas, output, false, 7) == expected);
        // Out of order, with only the band's own rows kept: a band above
        // the rows held reads the picture again.
        for (const int top : {150, 20, 190, 0}) {
            QImage band(output.width(), 30, QImage::Format_RGB32);
            ASSERT_TRUE(renderer->render(band, top));
            EXPECT_TRUE(band == expected.copy(0, top, output.width(), 30)) << top;
        }
    }
}

TEST(ExportRendering, BackgroundsHeldWholeWhenNotStreamed)
{
    const QByteArray large = encoded(smoothGradient(2600, 1700), "png");
    const ExportCanvas canvas = canvasOf(800, 450);
    struct Case {
        const char* name;
        QByteArray bytes;
        QSize output;
        bool turn;
    } cases[] = {
        {"small enough to decode whole", encoded(smoothGradient(1000, 600), "png"), {400, 225}, false},
        {"turned output", large, {225, 400}, true},
        {"enlarged on one axis", large, {3000, 1688}, false},
        {"not PNG or JPEG", encoded(smoothGradient(2600, 1700), "bmp"), {400, 225}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.backgroundImageBytes = c.bytes;
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, c.output, c.turn);
        ASSERT_TRUE(renderer);
        EXPECT_FALSE(renderer->backgroundStreamed());
        EXPECT_FALSE(renderer->backgroundLeftOut());
    }
}

TEST(ExportRendering, StreamedBackgroundCutShortFailsTheExport)
{
    // Its header reads, its rows end part way: the export stops and says why
    // rather than writing a picture with a hole.
    const QByteArray whole = encoded(gradient(2600, 1700), "png");
    Scene scene;
    scene.backgroundImageBytes = whole.left(whole.size() * 2 / 3);
    const ExportCanvas canvas = canvasOf(800, 450);
    const auto renderer = SceneBandRenderer::prepare(scene, canvas, QSize(400, 225), false);
    ASSERT_TRUE(renderer);
    EXPECT_TRUE(renderer->backgroundStreamed());
    QImage band(400, 225, QImage::Format_RGB32);
    EXPECT_FALSE(renderer->render(band, 0));
    EXPECT_TRUE(renderer->backgroundFailed());

    ExportOptions options;
    options.size = ExportSize::mobile;
    const auto bytes = export_service::exportSceneBytes(scene, canvas, options);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), QStringLiteral("a imagem de fundo não pôde ser lida até o fim"));
}
