/*
 * Checks the pictures made from presets: stored thumbnails, the back-fill that adds missing ones,
 * and the small live miniature. Thumbnails are rendered from a scene or a stored record, returned
 * as Base64 text and decoded here again for pixel checks. Miniatures take two steps, first a
 * layout computed for a box and then the painting of that layout, so geometry is mostly tested
 * without drawing anything. Background loading is covered too, because previews and applying a
 * preset treat a damaged image differently.
 */
#include "features/presets/official_templates.h"
#include "features/presets/preset_background_helpers.h"
#include "features/presets/preset_preview_helpers.h"
#include "painters/scene_export_renderer.h"

#include "support/test_support.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The position is the top left corner of the marker's square and size is its side, so the centre
// lies at position plus half the size. The defaults give a visible white square.
ShapeItem marker(double x, double y, double size, ShapeType type = ShapeType::square, uint32_t color = 0xFFFFFFFFu,
                 bool hidden = false)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = color;
    s.isHidden = hidden;
    return s;
}

QByteArray b64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

// Base64 is plain ASCII, so toLatin1() loses nothing. Text that holds no image gives a null image,
// which the size checks in the tests then catch.
QImage fromB64(const QString& text)
{
    return QImage::fromData(QByteArray::fromBase64(text.toLatin1()), "PNG");
}

// ---- fitting for previews

TEST(PresetPreviewFit, SpreadsTheLayoutToTheCanvasEdges)
{
    // A lone marker grows until it fills the shorter side: 200 / 40 is a factor of 5, less than
    // the 10 that the width would allow. It goes to the top left corner and is not centred.
    const auto one = preset_preview::fitOfficialTemplateShapesToCanvas({marker(100, 100, 40)}, QSizeF(400, 200));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].position, QPointF(0, 0));
    EXPECT_DOUBLE_EQ(one[0].size, 200);

    // Outermost markers touch the edges; one in between keeps its fraction.
    const std::vector<ShapeItem> three{marker(0, 0, 10), marker(45, 20, 10), marker(90, 40, 10)};
    const auto spread = preset_preview::fitOfficialTemplateShapesToCanvas(three, QSizeF(200, 100));
    // The three markers span 100 by 50, so a canvas of 200 by 100 doubles them to 20. The last one
    // then starts at 200 - 20 = 180 and 100 - 20 = 80. The middle one lay halfway, 45 of 90 and 20
    // of 40, and stays halfway at 90 and 40.
    EXPECT_EQ(spread[0].position, QPointF(0, 0));
    EXPECT_DOUBLE_EQ(spread[0].size, 20);
    EXPECT_EQ(spread[2].position, QPointF(180, 80));
    EXPECT_EQ(spread[1].position, QPointF(90, 40));

    // With no visible marker there is nothing to measure, so the list comes back unchanged.
    const std::vector<ShapeItem> hidden{marker(1, 2, 3, ShapeType::x, 0xFFFFFFFFu, true)};
    EXPECT_EQ(preset_preview::fitOfficialTemplateShapesToCanvas(hidden, QSizeF(10, 10)), hidden);
    EXPECT_TRUE(preset_preview::fitOfficialTemplateShapesToCanvas({}, QSizeF(10, 10)).empty());
}

// ---- thumbnails

TEST(PresetThumbnail, PixelSizeKeepsTheAspectWithin520x260)
{
    struct Case {
        double w, h;
        QSize expected;
    };
    // The smaller of 520 / width and 260 / height sets the scale, and it never enlarges. For 800
    // by 600 that is 260 / 600, which makes the width 346.67, rounded to 347. A canvas of 300 by
    // 200 already fits and keeps its size. Zero or negative sides still give one pixel, so an
    // image can be created.
    const Case cases[] = {{1920, 1080, {462, 260}}, {1280, 720, {462, 260}}, {800, 600, {347, 260}},
                          {600, 200, {520, 173}},   {300, 200, {300, 200}},  {0, -3, {1, 1}}};
    for (const Case& c : cases)
        EXPECT_EQ(preset_preview::thumbnailPixelSize(c.w, c.h), c.expected) << c.w << "x" << c.h;
}

TEST(PresetThumbnail, DrawsColourStretchedImageAndVisibleMarkersScaledDown)
{
    // The image is stretched over the canvas as on the editor canvas: its
    // blue left quarter covers the picture's left quarter.
    QImage image(400, 100, QImage::Format_ARGB32);
    image.fill(Qt::red);
    // The painter is a temporary that ends with this statement, so the image is finished before it
    // is encoded below.
    QPainter(&image).fillRect(0, 0, 100, 100, Qt::blue);

    preset_preview::ThumbnailInput input;
    input.backgroundColor = 0xFF00FF00u;
    input.backgroundBytes = testsupport::qtPng(image);
    // The canvas is exactly twice the largest thumbnail, so canvas coordinates are halved in the
    // picture. The white disc has its centre at (100, 100) and shows it at (50, 50); the hidden
    // one would show its centre at (450, 200).
    input.canvasWidth = 1040;
    input.canvasHeight = 520;
    input.shapes = {marker(0, 0, 200, ShapeType::filledCircle, 0xFFFFFFFFu),
                    marker(800, 300, 200, ShapeType::filledCircle, 0xFF000000u, true)};
    const auto text = preset_preview::renderPresetThumbnailBase64(input);
    ASSERT_TRUE(text);
    const QImage thumb = fromB64(*text);
    ASSERT_EQ(thumb.size(), QSize(520, 260));
    EXPECT_EQ(thumb.pixelColor(260, 130), QColor(Qt::red));
    // Keeping the image's proportions would fail here: fitted inside, it would leave green at this
    // height, and filling the canvas would crop the blue quarter away.
    EXPECT_EQ(thumb.pixelColor(10, 250), QColor(Qt::blue)); // the blue quarter, stretched
    EXPECT_EQ(thumb.pixelColor(50, 50), QColor(Qt::white)); // centre of the scaled marker
    EXPECT_EQ(thumb.pixelColor(450, 200), QColor(Qt::red)); // the hidden one is not drawn

    // Undecodable background bytes are skipped: the colour shows.
    input.backgroundBytes = QByteArray("not an image");
    const QImage plain = preset_preview::renderPresetThumbnail(input);
    EXPECT_EQ(plain.pixelColor(400, 30), QColor(Qt::green));
}

namespace {

QByteArray jpeg(const QImage& image)
{
    // The buffer writes straight into this array, so the array is declared first and outlives it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// A photo-like picture: smooth colours with some detail.
QImage photo(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // Red and green rise smoothly across the picture, while blue jumps between 0 and 200 in blocks
    // of 7 by 5 pixels. Those hard edges make a small difference in scaling or position visible in
    // a pixel comparison.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb((x * 255) / w, (y * 255) / h, ((x / 7 + y / 5) % 2) * 200));
    return image;
}

} // namespace

TEST(PresetThumbnail, IsTheExportAtTheSameSize)
{
    // A stored preset with every marker kind (one on a grid crossing, one
    // hidden, one stored beyond the canvas's room) and a photo background,
    // larger than the picture (decoded at the size it is drawn), upright or
    // turned to the canvas. Its thumbnail is the export of the same scene at
    // the thumbnail's size, pixel for pixel; with the grid shown, only pixels
    // on grid lines outside the markers differ.
    struct Case {
        const char* name;
        QSizeF canvas;
        QByteArray background;
    } cases[] = {
        {"landscape, PNG photo", {1040, 520}, testsupport::qtPng(photo(1400, 800))},
        {"portrait, landscape JPEG photo turned", {600, 900}, jpeg(photo(1600, 900))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        scene.backgroundColor = 0xFF00B140u;
        scene.backgroundImageBytes = c.background;
        scene.gridSize = 40;
        // This relies on the ShapeType values running from 0 without gaps. The product outgrows 24
        // bits from k = 3 on, where it is 0x128ADB0, and spills into the alpha byte; the OR with
        // 0xFF000000 keeps each colour opaque regardless.
        for (int k = 0; k < kShapeTypeCount; ++k)
            scene.shapes.push_back(marker(20 + 60 * k, 40 + 45 * k, 50 + 6 * k, static_cast<ShapeType>(k),
                                          0xFF000000u | (0x4A2B6Cu * (k + 1))));
        // A filled circle centred on the grid crossing (440, 240).
        scene.shapes.push_back(marker(380, 180, 120, ShapeType::filledCircle, 0xFFFF00FFu));
        scene.shapes.push_back(marker(100, 100, 80, ShapeType::square, 0xFFFFFFFFu, true));
        scene.shapes.push_back(marker(5000, 300, 90, ShapeType::circle, 0xFF2040FFu)); // drawn at the right edge

        // The same scene is now written as a stored record, with Base64 for the image and JSON for
        // the markers. The thumbnail therefore also depends on reading both back without loss.
        PresetItem preset;
        preset.backgroundColorValue = scene.backgroundColor;
        preset.backgroundImageB64 = c.background.toBase64();
        preset.gridSize = scene.gridSize;
        preset.canvasWidth = c.canvas.width();
        preset.canvasHeight = c.canvas.height();
        for (const ShapeItem& shape : scene.shapes)
            preset.shapesJson.push_back(shape.toJson());

        const QSize size = preset_preview::thumbnailPixelSize(c.canvas.width(), c.canvas.height());
        ExportCanvas canvas;
        // Canvas, window and reference size are equal, so no conversion between them can shift or
        // scale the export's markers.
        canvas.canvasSize = c.canvas;
        canvas.windowSize = c.canvas;
        canvas.referenceSize = c.canvas;
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, size, false);
        ASSERT_TRUE(renderer);
        QImage exported(size, QImage::Format_RGB32);
        ASSERT_TRUE(renderer->render(exported, 0));

        // The preset has its own canvas size, so the two sizes passed here must not be used. At 1
        // by 1, a wrong use would show at once in the thumbnail's size.
        const auto plain = preset_preview::buildPresetPreviewDataFromPreset(preset, QSizeF(1, 1), QSizeF(1, 1));
        ASSERT_TRUE(plain.thumbnailB64);
        // Both pictures are brought to RGB32, so that the comparison is about pixels and not about
        // formats.
        const QImage thumbnail = fromB64(*plain.thumbnailB64).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(thumbnail.size(), size);
        EXPECT_EQ(thumbnail, exported);

        preset.showGrid = true;
        const auto gridded = preset_preview::buildPresetPreviewDataFromPreset(preset, QSizeF(1, 1), QSizeF(1, 1));
        ASSERT_TRUE(gridded.thumbnailB64);
        const QImage withGrid = fromB64(*gridded.thumbnailB64).convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(withGrid.size(), size);
        // The two factors can differ slightly because the thumbnail's sides are rounded. The
        // portrait canvas of 600 by 900 becomes 173 by 260, which gives about 0.2883 across and
        // 0.2889 down.
        const double sx = size.width() / c.canvas.width();
        const double sy = size.height() / c.canvas.height();
        // A pixel counts as on a line when its centre is at most one pixel from the nearest
        // multiple of step. With a step of 20, pixel 19 has its centre at 19.5 and counts, while
        // pixel 21 at 21.5 does not. The margin leaves room for smoothed line edges.
        const auto nearLine = [](int pixel, double step) {
            const double centre = pixel + 0.5;
            return std::abs(centre - std::round(centre / step) * step) <= 1.0;
        };
        int onLines = 0;
        int offLines = 0;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // Pixels that the grid left alone say nothing, and that includes the spots where a
                // marker covers a line.
                if (withGrid.pixel(x, y) == exported.pixel(x, y))
                    continue;
                if (nearLine(x, 40 * sx) || nearLine(y, 40 * sy))
                    ++onLines;
                else
                    ++offLines;
            }
        }
        // More changed pixels than one row holds means that more than a single line across is
        // visible.
        EXPECT_GT(onLines, size.width()); // the grid shows
        EXPECT_EQ(offLines, 0);
        // Under the markers: the disc's centre, on the crossing, keeps its colour.
        const QPoint crossing(int(440 * sx), int(240 * sy));
        EXPECT_EQ(withGrid.pixel(crossing), 0xFFFF00FFu);
        EXPECT_EQ(exported.pixel(crossing), 0xFFFF00FFu);
    }
}

TEST(PresetThumbnail, StoredPresetPreviewUsesItsCanvasOrTheCurrentOne)
{
    PresetItem p;
    p.backgroundColorValue = 0xFF123456u;
    p.shapesJson = {marker(10, 10, 20).toJson()};
    p.canvasWidth = 0; // unknown
    p.canvasHeight = 300;
    // Each side is judged on its own: the unknown width is taken from the first size passed, 800,
    // while the stored height of 300 stays.
    const auto data = preset_preview::buildPresetPreviewDataFromPreset(p, QSizeF(800, 600), QSizeF(1000, 700));
    EXPECT_EQ(data.canvasWidth, 800);
    EXPECT_EQ(data.canvasHeight, 300);
    ASSERT_TRUE(data.thumbnailB64);
    EXPECT_EQ(fromB64(*data.thumbnailB64).size(), preset_preview::thumbnailPixelSize(800, 300));

    // One marker that cannot be read means no thumbnail at all, not a picture with that marker
    // silently left out.
    p.shapesJson = {Json{{"type", 1}}}; // unreadable marker
    EXPECT_FALSE(preset_preview::buildPresetPreviewDataFromPreset(p, QSizeF(800, 600), QSizeF(1, 1)).thumbnailB64);
}

TEST(PresetThumbnail, InvalidBase64FallsBackToThePathFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bg.png"));
    ASSERT_TRUE(testsupport::solidImage(8, 8, Qt::blue).save(path));
    PresetItem p;
    p.backgroundImageB64 = QByteArray("%%%not base64%%%");
    p.backgroundImagePath = path;
    const auto bytes = preset_background::loadPresetBackgroundBytes(p);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(QImage::fromData(*bytes).isNull());
    // Applying does not fall back: a bad Base64 text means no image.
    const auto applied = preset_background::resolveApplyBackground(p);
    EXPECT_TRUE(applied.bytes.isEmpty() && applied.path.isEmpty());
    // The miniature shows the plain colour for it.
    EXPECT_TRUE(preset_background::miniatureBackgroundImage(p, QSize(100, 100)).isNull());

    // Only a missing Base64 text lets the path take over when applying. While a text is set, even
    // a bad one, the path is ignored there.
    p.backgroundImageB64.reset();
    EXPECT_EQ(preset_background::resolveApplyBackground(p).path, path);
    // The file is 8 by 8 pixels, and the image comes back at the 4 by 4 that was asked for.
    EXPECT_EQ(preset_background::miniatureBackgroundImage(p, QSize(4, 4)).size(), QSize(4, 4));
    // A path whose file no longer exists is given back as empty, so applying the preset does not
    // carry a dead path along.
    p.backgroundImagePath = dir.filePath(QStringLiteral("gone.png"));
    EXPECT_FALSE(preset_background::loadPresetBackgroundBytes(p));
    EXPECT_TRUE(preset_background::resolveApplyBackground(p).path.isEmpty());

    // Valid Base64 is enough here. The decoded bytes are passed on without a check that they form
    // an image.
    p.backgroundImageB64 = b64(QByteArray("abc"));
    EXPECT_EQ(preset_background::resolveApplyBackground(p).bytes, QByteArray("abc"));
}

// ---- back-fill

TEST(PresetBackfill, OnlyUserPresetsMissingAPictureOrCanvasSize)
{
    PresetItem complete;
    complete.thumbnailB64 = QByteArray("x");
    complete.canvasWidth = 800;
    complete.canvasHeight = 600;
    EXPECT_FALSE(preset_preview::needsPreviewBackfill(complete));
    // A thumbnail text of nothing but spaces counts as missing.
    PresetItem blank = complete;
    blank.thumbnailB64 = QByteArray("  ");
    EXPECT_TRUE(preset_preview::needsPreviewBackfill(blank));
    PresetItem zeroWidth = complete;
    zeroWidth.canvasWidth = 0;
    EXPECT_TRUE(preset_preview::needsPreviewBackfill(zeroWidth));
    // This template has no thumbnail set, and it is still left out because templates are not
    // back-filled.
    PresetItem tmpl;
    tmpl.isTemplate = true;
    EXPECT_FALSE(preset_preview::needsPreviewBackfill(tmpl));

    // A failed rendering keeps the old thumbnail but takes the new size.
    const PresetItem filled = preset_preview::withPreviewData(zeroWidth, {std::nullopt, 1280, 720});
    EXPECT_EQ(filled.thumbnailB64, QStringLiteral("x"));
    EXPECT_EQ(filled.canvasWidth, 1280);
    EXPECT_EQ(filled.canvasHeight, 720);
}

TEST(PresetBackfill, MergeNeverUndoesChangesMadeMeanwhile)
{
    PresetItem a, b, c, created;
    a.name = QStringLiteral("Dia 1 • A");
    b.name = QStringLiteral("Dia 1 • B");
    c.name = QStringLiteral("Dia 1 • C");
    created.name = QStringLiteral("Dia 2 • New");
    // This stands in for the rendering. It takes the preset by value, so a, b and c keep their old
    // state and can serve as the first half of each pair below.
    const auto fill = [](PresetItem p) {
        p.thumbnailB64 = QByteArray("png");
        p.canvasWidth = 10;
        p.canvasHeight = 10;
        return p;
    };
    // Meanwhile: B was renamed, C deleted, a new one created.
    PresetItem renamed = b;
    renamed.name = QStringLiteral("Dia 1 • B2");
    const std::vector<PresetItem> live{a, renamed, created};
    // Each pair holds a preset as it was when rendering began and the same preset filled in. The
    // filled one replaces a live entry only if that entry still equals the first half, which holds
    // for A alone. B has changed, and C must not come back.
    const auto merged = preset_preview::mergeFilledPresets(live, {{a, fill(a)}, {b, fill(b)}, {c, fill(c)}});
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->size(), 3u);
    EXPECT_EQ((*merged)[0], fill(a));
    EXPECT_EQ((*merged)[1], renamed);
    EXPECT_EQ((*merged)[2], created);
    // When no pair matches, the result is empty and not an unchanged copy, so a caller can tell
    // that there is nothing to store.
    EXPECT_FALSE(preset_preview::mergeFilledPresets({renamed}, {{b, fill(b)}}));
}

// ---- live miniature

TEST(PresetMiniature, SingleCrossFillsAShortBoxFromItsCorner)
{
    PresetItem p;
    p.shapesJson = {marker(100, 100, 60, ShapeType::cross).toJson()};
    const auto layout = preset_preview::buildMiniatureLayout(p, QSizeF(200, 92), QSizeF(1280, 720));
    ASSERT_EQ(layout.markers.size(), 1u);
    // 112.24 is the box height of 92 times 1.22. The marker is therefore larger than the box is
    // high and, starting at the corner, reaches past the bottom edge.
    EXPECT_NEAR(layout.markers[0].side, 112.24, 1e-9);
    EXPECT_EQ(layout.markers[0].position, QPointF(0, 0));
    EXPECT_FALSE(layout.gridSpacing);
}

TEST(PresetMiniature, ReadsMarkerObjectsLeniently)
{
    PresetItem p;
    // The first marker has its colour under "colorValue", the second under "color", and both names
    // must be read. The second has no type and becomes a square. The third has text where a number
    // belongs, which must not spoil the others.
    p.shapesJson = {Json{{"x", 0}, {"y", 0}, {"size", 10}, {"colorValue", 0xFF112233u}, {"type", 9}},
                    Json{{"x", 90}, {"y", 90}, {"size", 10}, {"color", 0xFF445566u}},
                    Json{{"x", "bad"}, {"isHidden", true}}};
    p.showGrid = true;
    p.gridSize = 2;
    const auto layout = preset_preview::buildMiniatureLayout(p, QSizeF(100, 100), QSizeF(1, 1));
    ASSERT_EQ(layout.markers.size(), 2u); // the hidden one is left out
    EXPECT_EQ(layout.markers[0].type, ShapeType::filledCircle);
    EXPECT_EQ(layout.markers[0].color, 0xFF112233u);
    EXPECT_EQ(layout.markers[1].type, ShapeType::square);
    EXPECT_EQ(layout.markers[1].color, 0xFF445566u);
    ASSERT_TRUE(layout.gridSpacing);
    EXPECT_EQ(*layout.gridSpacing, 8); // at least 8
}

TEST(PresetMiniature, EnlargementByKindAndPresetAndBoxHeight)
{
    // The number of markers changes the effect of the box height. With four discs with crosses the
    // lower box gives the larger side, 26 against 24, but with two it gives the smaller, 22
    // against 24. Plain crosses grow much less, to 13 and 11.
    struct Case {
        bool isTemplate;
        int count; // markers in the list
        ShapeType type;
        double boxHeight;
        double expectedSide;
    };
    // Markers of size 1 in a 100-wide frame: D starts at 4 (the floor).
    const Case cases[] = {
        {false, 4, ShapeType::filledCircleCross, 92, 26},
        {false, 4, ShapeType::filledCircleCross, 120, 24},
        {false, 2, ShapeType::filledCircleCross, 92, 22},
        {false, 2, ShapeType::filledCircleCross, 120, 24},
        {false, 2, ShapeType::cross, 92, 13},
        {false, 2, ShapeType::cross, 120, 11},
    };
    for (const Case& c : cases) {
        PresetItem p;
        p.isTemplate = c.isTemplate;
        // The first marker sits at 0 and the rest at 99, so with a size of 1 they span exactly
        // 100, the width of the box. The scale is then 1 whatever the count.
        for (int i = 0; i < c.count; ++i)
            p.shapesJson.push_back(marker(i == 0 ? 0 : 99, 0, 1, c.type).toJson());
        const auto layout = preset_preview::buildMiniatureLayout(p, QSizeF(100, c.boxHeight), QSizeF(1, 1));
        ASSERT_FALSE(layout.markers.empty());
        EXPECT_DOUBLE_EQ(layout.markers[0].side, c.expectedSide) << c.count << " " << c.boxHeight;
    }

    // Templates are rebuilt for the window and fitted into the box, inset 1.
    PresetItem tmpl = official_templates::buildAll(QSizeF(1280, 720))[0];
    const auto layout = preset_preview::buildMiniatureLayout(tmpl, QSizeF(260, 130), QSizeF(1280, 720));
    ASSERT_EQ(layout.markers.size(), 5u);
    EXPECT_EQ(layout.markers[0].position, QPointF(1, 1));
    EXPECT_GE(layout.markers[4].side, 44);
}

TEST(PresetMiniature, ThirdsTemplateShowsItsMarkersOnTheCrossings)
{
    const PresetItem thirds = official_templates::buildAll(QSizeF(1280, 720))[1];
    ASSERT_TRUE(thirds.name.contains(QStringLiteral("Regra dos terços")));
    // The boxes run from twice as wide as high to more than six times, because a layout that
    // merely stretches the markers to the edges could not meet the crossings in them.
    for (const QSizeF box : {QSizeF(260, 130), QSizeF(1600, 244), QSizeF(200, 92)}) {
        const auto layout = preset_preview::buildMiniatureLayout(thirds, box, QSizeF(1280, 720));
        ASSERT_EQ(layout.markers.size(), 4u);
        // Inside the 1-pixel inset, on a third and two thirds of each side.
        const double iw = box.width() - 2;
        const double ih = box.height() - 2;
        // For the box of 260 by 130 the inner area is 258 by 128, so the first crossing is at 1 +
        // 86 = 87 and 1 + 42.67 = 43.67. The order is row by row, from the left, and the markers
        // must come in the same order.
        const QPointF crossings[] = {{1 + iw / 3, 1 + ih / 3},
                                     {1 + iw * 2 / 3, 1 + ih / 3},
                                     {1 + iw / 3, 1 + ih * 2 / 3},
                                     {1 + iw * 2 / 3, 1 + ih * 2 / 3}};
        for (size_t i = 0; i < 4; ++i) {
            const auto& m = layout.markers[i];
            EXPECT_EQ(m.type, ShapeType::filledCircleCross);
            // The centre is compared and not the corner, since the side of a marker varies with
            // the box.
            EXPECT_NEAR(m.position.x() + m.side / 2, crossings[i].x(), 0.01) << box.width() << " #" << i;
            EXPECT_NEAR(m.position.y() + m.side / 2, crossings[i].y(), 0.01) << box.height() << " #" << i;
        }
    }

    // The pictures of a template use the same layout: thirds on the crossings of
    // the picture's canvas, the other layouts stretched to its edges.
    const auto pictured =
        preset_preview::officialTemplatePictureShapes(thirds, QSizeF(1280, 720), QSizeF(900, 600));
    ASSERT_EQ(pictured.size(), 4u);
    // There is no inset here: two thirds of 900 by 600 is exactly (600, 400). The window size of
    // 1280 by 720 serves to build the template, not to place it in the picture.
    EXPECT_NEAR(pictured[3].position.x() + pictured[3].size / 2, 600, 0.01);
    EXPECT_NEAR(pictured[3].position.y() + pictured[3].size / 2, 400, 0.01);
    const PresetItem basic = official_templates::buildAll(QSizeF(1280, 720))[0];
    EXPECT_EQ(preset_preview::officialTemplatePictureShapes(basic, QSizeF(1280, 720), QSizeF(900, 600)),
              preset_preview::fitOfficialTemplateShapesToCanvas(
                  official_templates::buildFromName(basic.name, QSizeF(1280, 720)), QSizeF(900, 600)));
}

TEST(PresetMiniature, DrawsTheGridUnderTheMarkers)
{
    // A red disc centred on the grid crossing (50, 50): its centre stays red,
    // the grid line shows beside it.
    preset_preview::MiniatureLayout layout;
    // The layout is written by hand, so the numbers do not depend on how markers are enlarged or
    // how the grid is limited. Lines fall on multiples of 25, and the disc reaches from 20 to 80.
    layout.box = QSizeF(200, 100);
    layout.markers = {{ShapeType::filledCircle, 0xFFFF0000u, QPointF(20, 20), 60}};
    layout.gridSpacing = 25;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    QPainter painter(&image);
    preset_preview::paintMiniature(painter, layout, 0xFF0000FFu, QImage());
    painter.end();
    EXPECT_EQ(image.pixel(50, 50), 0xFFFF0000u);
    EXPECT_EQ(image.pixel(62, 62), 0xFFFF0000u);
    // This point lies between the lines at 100 and 125 and between those at 50 and 75, outside the
    // disc, so it shows the bare background.
    EXPECT_EQ(image.pixel(112, 60), 0xFF0000FFu);
    EXPECT_NE(image.pixel(100, 60), 0xFF0000FFu); // a grid line at x = 100
}

TEST(PresetMiniature, PaintsColourMarkersAndOutlineInTheBox)
{
    PresetItem p;
    p.backgroundColorValue = 0xFF0000FFu;
    // Together the two discs span 200 by 100, the same as the box, so their centres stay near (25,
    // 25) and (175, 75).
    p.shapesJson = {marker(0, 0, 50, ShapeType::filledCircle).toJson(),
                    marker(150, 50, 50, ShapeType::filledCircle).toJson()};
    const auto layout = preset_preview::buildMiniatureLayout(p, QSizeF(200, 100), QSizeF(1, 1));
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    // Black occurs nowhere in the preset, so a pixel that is still black afterwards was not
    // painted.
    image.fill(Qt::black);
    QPainter painter(&image);
    preset_preview::paintMiniature(painter, layout, p.backgroundColorValue, QImage());
    // The painter has to be ended before the image is read, so that the drawing is complete.
    painter.end();
    EXPECT_EQ(image.pixelColor(100, 50), QColor(Qt::blue));
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(175, 75), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(Qt::black)); // rounded corner left alone
}

} // namespace
