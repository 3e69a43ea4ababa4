/*
 * Produces two kinds of preset picture. The stored thumbnail is a scene in canvas coordinates,
 * rendered into an image under a scaled painter and encoded as PNG in Base64; the live miniature
 * is first computed as a layout in box coordinates and then painted directly. Both end in
 * scene_painter::paintScene and take template markers from the same builder. They differ in
 * strictness: one unreadable marker cancels a thumbnail, whereas the miniature replaces bad values
 * with defaults. Filling in old presets runs from the check for missing data, through building the
 * preview, to merging the results into the live list by equality.
 */
#include "features/presets/preset_preview_helpers.h"

#include "core/scene.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_background_helpers.h"
#include "features/presets/preset_helpers.h"
#include "models/json_helpers.h"
#include "painters/scene_painter.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

namespace preset_preview {

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// NaN, infinity, zero and negative values all give way to the fallback.
double positiveOr(double value, double fallback)
{
    return std::isfinite(value) && value > 0 ? value : fallback;
}

// A recorded side of 1 or less counts as unknown, the same limit needsPreviewBackfill() uses. NaN
// fails the comparison too and takes the fallback.
double knownSide(const std::optional<double>& side, double fallback)
{
    return side && *side > 1 ? *side : fallback;
}

// A marker object read the lenient way the miniature reads them.
struct LooseMarker {
    ShapeType type = ShapeType::square;
    uint32_t color = 0xFFFFFFFFu;
    double x = 0;
    double y = 0;
    double size = 24;
    bool hidden = false;
};

double numberOr(const Json& object, const char* key, double fallback)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number())
        return fallback;
    const double value = it->get<double>();
    return std::isfinite(value) ? value : fallback;
}

// Stays empty when the key is absent or holds a non-integer, so that readLoose() can go on to the
// next key instead of settling on a default.
std::optional<uint32_t> integerColor(const Json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return jsonNumberToArgb(*it);
}

// An entry that is no object still yields a default marker rather than being dropped. The number
// of markers therefore matches the stored list, which matters to the four-marker case in
// buildMiniatureLayout().
LooseMarker readLoose(const Json& object)
{
    LooseMarker marker;
    if (!object.is_object())
        return marker;
    marker.x = numberOr(object, "x", 0);
    marker.y = numberOr(object, "y", 0);
    marker.size = numberOr(object, "size", 24);
    const auto hidden = object.find("isHidden");
    marker.hidden = hidden != object.end() && hidden->is_boolean() && hidden->get<bool>();
    const auto type = object.find("type");
    if (type != object.end() && type->is_number_integer()) {
        // Unsigned values are limited before the cast: a huge one read as signed could turn
        // negative and clamp to the first kind instead of the last. A stored -3 becomes 0.
        const long long index = type->is_number_unsigned()
                                    ? (long long)std::min<uint64_t>(type->get<uint64_t>(), kShapeTypeCount - 1)
                                    : std::clamp<long long>(type->get<int64_t>(), 0, kShapeTypeCount - 1);
        marker.type = shapeTypeFromIndex(index).value_or(ShapeType::square);
    }
    if (auto color = integerColor(object, "color"))
        marker.color = *color;
    else if (auto older = integerColor(object, "colorValue"))
        marker.color = *older;
    return marker;
}

} // namespace

// Two markers of size 10 at (0,0) and (90,40) span 100 x 50. On a 300 x 100 canvas the scale is
// min(3, 2) = 2, so both become 20 wide; the first stays at (0,0) and the second, at fraction 1 on
// both axes, goes to (280,80), touching the right and bottom edges.
std::vector<ShapeItem> fitOfficialTemplateShapesToCanvas(const std::vector<ShapeItem>& shapes, QSizeF canvas)
{
    if (shapes.empty())
        return shapes;
    double left = kInfinity;
    double top = kInfinity;
    double right = -kInfinity;
    double bottom = -kInfinity;
    bool anyVisible = false;
    for (const ShapeItem& shape : shapes) {
        if (shape.isHidden)
            continue;
        anyVisible = true;
        left = std::min(left, shape.position.x());
        top = std::min(top, shape.position.y());
        right = std::max(right, shape.position.x() + shape.size);
        bottom = std::max(bottom, shape.position.y() + shape.size);
    }
    // With every marker hidden the bounds are still infinite, and sizes of zero can leave them
    // without area; either way there is nothing to scale by.
    if (!anyVisible || !std::isfinite(left) || !std::isfinite(top) || !std::isfinite(right) ||
        !std::isfinite(bottom) || !(right > left) || !(bottom > top))
        return shapes;
    const double w = std::max(1.0, canvas.width());
    const double h = std::max(1.0, canvas.height());
    const double contentW = std::max(1.0, right - left);
    const double contentH = std::max(1.0, bottom - top);
    const double s = std::min(w / contentW, h / contentH);
    std::vector<ShapeItem> result = shapes;
    for (ShapeItem& shape : result) {
        const double size = std::max(1.0, s * shape.size);
        // The divisor is kept at 1 or more because a marker as wide as the whole content leaves no
        // free room; its fraction is then 0. The clamp matters for hidden markers, which are moved
        // as well but did not count towards the bounds and may lie outside them.
        const double fx = std::clamp((shape.position.x() - left) / std::max(1.0, contentW - shape.size), 0.0, 1.0);
        const double fy = std::clamp((shape.position.y() - top) / std::max(1.0, contentH - shape.size), 0.0, 1.0);
        shape.position = QPointF(fx * std::max(0.0, w - size), fy * std::max(0.0, h - size));
        shape.size = size;
    }
    return result;
}

namespace {

// The thirds layout is drawn on the picture's own canvas, never spread to its
// content bounds (that would put its markers in the corners).
bool isThirdsTemplate(const PresetItem& preset)
{
    return preset.isTemplate &&
           official_templates::layoutFromName(preset.name) == official_templates::Layout::thirds;
}

} // namespace

// `window` plays no part for the thirds layout, which is built straight for the canvas. For the
// others the window shapes the arrangement before it is stretched to the canvas.
std::vector<ShapeItem> officialTemplatePictureShapes(const PresetItem& preset, QSizeF window, QSizeF canvas)
{
    if (isThirdsTemplate(preset))
        return preset_helpers::buildOfficialTemplateAppliedShapes(
            preset, QSizeF(std::max(1.0, canvas.width()), std::max(1.0, canvas.height())));
    return fitOfficialTemplateShapesToCanvas(official_templates::buildFromName(preset.name, window), canvas);
}

// Width is limited first, then height. For 1920 x 1080 the width becomes 520 and the height 292.5,
// which is over 260, so the height is set to 260 and the width recomputed as 462.2, giving 462 x
// 260. The second step can only shrink the width, so the first limit still holds.
QSize thumbnailPixelSize(double canvasWidth, double canvasHeight)
{
    const double w = std::max(1.0, canvasWidth);
    const double h = std::max(1.0, canvasHeight);
    double tw = std::min(w, double(kMaxThumbnailWidth));
    double th = h / w * tw;
    if (th > kMaxThumbnailHeight) {
        th = kMaxThumbnailHeight;
        tw = w / h * kMaxThumbnailHeight;
    }
    return QSize(std::max(1, int(std::round(tw))), std::max(1, int(std::round(th))));
}

QImage renderPresetThumbnail(const ThumbnailInput& input)
{
    const double w = std::max(1.0, input.canvasWidth);
    const double h = std::max(1.0, input.canvasHeight);
    // The lower limit above already turns NaN into 1, so what stops here is an infinite side, for
    // which no scale could be computed.
    if (!std::isfinite(w) || !std::isfinite(h))
        return {};
    const QSize pixels = thumbnailPixelSize(w, h);
    // Opaque, as the export: the backdrop colour is laid over black.
    QImage image(pixels, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    image.fill(Qt::black);
    QPainter painter(&image);
    if (!painter.isActive())
        return {};
    // From here on drawing is in canvas units. The factors are taken per axis from the rounded
    // pixel size, so the canvas fills the image exactly even where rounding makes them differ
    // slightly.
    painter.scale(pixels.width() / w, pixels.height() / h);

    Scene scene;
    scene.backgroundColor = input.backgroundColor;
    scene.shapes = input.shapes;
    scene.gridSize = input.gridSize;
    const QSizeF canvas(w, h);
    // Must follow the scaling above, since the decoder is given the painter's device transform to
    // learn how large the background will appear.
    const QImage background =
        input.backgroundBytes
            ? scene_painter::decodeBackground(*input.backgroundBytes, canvas, painter.deviceTransform())
            : QImage();
    SceneParts parts;
    parts.grid = input.showGrid;
    scene_painter::paintScene(painter, scene, background, SceneLayout{canvas, std::nullopt, false}, parts);
    painter.end();
    return image;
}

std::optional<QByteArray> renderPresetThumbnailBase64(const ThumbnailInput& input)
{
    const QImage image = renderPresetThumbnail(input);
    if (image.isNull())
        return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG"))
        return std::nullopt;
    return png.toBase64();
}

// The canvas size is settled before any marker is read, so it is returned even when no thumbnail
// can be made; withPreviewData() then stores the size and keeps the old picture.
PreviewData buildPresetPreviewDataFromPreset(const PresetItem& preset, QSizeF currentCanvas, QSizeF window)
{
    PreviewData data;
    data.canvasWidth = knownSide(preset.canvasWidth, currentCanvas.width());
    data.canvasHeight = knownSide(preset.canvasHeight, currentCanvas.height());

    ThumbnailInput input;
    input.backgroundBytes = preset_background::loadPresetBackgroundBytes(preset);
    input.backgroundColor = preset.backgroundColorValue;
    input.showGrid = preset.showGrid;
    input.gridSize = preset.gridSize;
    input.canvasWidth = data.canvasWidth;
    input.canvasHeight = data.canvasHeight;
    if (preset.isTemplate) {
        input.shapes = officialTemplatePictureShapes(preset, window, QSizeF(data.canvasWidth, data.canvasHeight));
    } else {
        // A single marker that throws abandons the whole thumbnail, so a picture with some markers
        // silently missing is not stored.
        try {
            for (const Json& json : preset.shapesJson)
                input.shapes.push_back(ShapeItem::fromJson(json));
        } catch (const std::exception&) {
            return data;
        }
    }
    data.thumbnailB64 = renderPresetThumbnailBase64(input);
    return data;
}

bool needsPreviewBackfill(const PresetItem& preset)
{
    if (preset.isTemplate)
        return false;
    const bool noThumbnail = !preset.thumbnailB64 || preset.thumbnailB64->trimmed().isEmpty();
    // Written as !(side > 1) so that NaN counts as unknown too; side <= 1 would let it pass.
    const bool noWidth = !preset.canvasWidth || !(*preset.canvasWidth > 1);
    const bool noHeight = !preset.canvasHeight || !(*preset.canvasHeight > 1);
    return noThumbnail || noWidth || noHeight;
}

PresetItem withPreviewData(const PresetItem& preset, const PreviewData& data)
{
    PresetItem filled = preset;
    if (data.thumbnailB64)
        filled.thumbnailB64 = data.thumbnailB64;
    filled.canvasWidth = data.canvasWidth;
    filled.canvasHeight = data.canvasHeight;
    return filled;
}

std::optional<std::vector<PresetItem>>
mergeFilledPresets(const std::vector<PresetItem>& live,
                   const std::vector<std::pair<PresetItem, PresetItem>>& fills)
{
    std::vector<PresetItem> merged = live;
    bool replaced = false;
    for (PresetItem& preset : merged) {
        for (const auto& [before, after] : fills) {
            // The whole record is compared, so any edit made since the fill was prepared prevents
            // the match. The break keeps the freshly replaced record from being compared with
            // later fills, and makes the first matching fill win.
            if (preset == before) {
                preset = after;
                replaced = true;
                break;
            }
        }
    }
    if (!replaced)
        return std::nullopt;
    return merged;
}

// Works in three steps: read the markers, choose the frame of coordinates that is mapped to the
// box, then size and place each visible marker. Frame and box are scaled per axis for positions
// but by one common factor for marker sides, so markers stay square while their arrangement
// stretches.
MiniatureLayout buildMiniatureLayout(const PresetItem& preset, QSizeF box, QSizeF window)
{
    const double fallbackW = window.width() > 0 ? window.width() : 1;
    const double fallbackH = window.height() > 0 ? window.height() : 1;
    const double cw0 = knownSide(preset.canvasWidth, fallbackW);
    const double ch0 = knownSide(preset.canvasHeight, fallbackH);
    // For a template the box has to be settled before the markers are read, because they are built
    // for exactly this size.
    const double bx = positiveOr(box.width(), cw0);
    const double by = positiveOr(box.height(), ch0);

    std::vector<LooseMarker> markers;
    if (preset.isTemplate) {
        for (const ShapeItem& shape : officialTemplatePictureShapes(preset, window, QSizeF(bx, by)))
            markers.push_back(readLoose(shape.toJson()));
    } else {
        for (const Json& json : preset.shapesJson)
            markers.push_back(readLoose(json));
    }

    // Content frame over the visible markers.
    double left = kInfinity;
    double top = kInfinity;
    // These start at 0, not at minus infinity, so the frame reaches at least to the canvas origin:
    // a lone marker of size 24 at x = -50 gives a frame from -50 to 0.
    double right = 0;
    double bottom = 0;
    for (const LooseMarker& m : markers) {
        if (m.hidden)
            continue;
        left = std::min(left, m.x);
        top = std::min(top, m.y);
        right = std::max(right, m.x + m.size);
        bottom = std::max(bottom, m.y + m.size);
    }
    // The thirds template is laid out on the box itself: the box is its frame.
    const bool boxFramed = isThirdsTemplate(preset);
    // The default frame is the recorded canvas at its origin. It remains in use when no marker is
    // visible or the visible ones span no area.
    double originX = 0;
    double originY = 0;
    double frameW = boxFramed ? bx : cw0;
    double frameH = boxFramed ? by : ch0;
    if (!boxFramed && !markers.empty() && std::isfinite(left) && std::isfinite(top) && right > left &&
        bottom > top) {
        originX = left;
        originY = top;
        frameW = std::max(1.0, right - left);
        frameH = std::max(1.0, bottom - top);
    }

    const double inset = preset.isTemplate ? 1 : 0;
    const double innerW = std::max(1.0, bx - 2 * inset);
    const double innerH = std::max(1.0, by - 2 * inset);
    const double sx = innerW / frameW;
    const double sy = innerH / frameH;
    const double s = std::min(sx, sy);
    const bool tall = by > 100;
    // Counts hidden markers as well, so hiding one of four does not change how the other three are
    // sized and placed.
    const bool fourMarkers = markers.size() == 4;

    MiniatureLayout layout;
    layout.box = QSizeF(bx, by);
    for (const LooseMarker& m : markers) {
        if (m.hidden)
            continue;
        // wx and wy are the marker's footprint under the per-axis scales; d is the side actually
        // drawn. They are kept apart because d is enlarged below and must then be fitted back
        // against that footprint.
        const double wx = std::max(4.0, m.size * sx);
        const double wy = std::max(4.0, m.size * sy);
        double d = std::max(4.0, m.size * s);
        // Each case enlarges d and sets a minimum that depends on the box height. With d = 10 in a
        // box 80 high, a filledCircleCross becomes 26 among four markers, 46 in another template
        // and 22 in another user preset; any other kind becomes 22 in a template and 13 in a user
        // preset.
        if (m.type == ShapeType::filledCircleCross) {
            if (fourMarkers)
                d = std::max(d, tall ? 24.0 : 26.0);
            else if (preset.isTemplate)
                d = std::max(d * 1.34, tall ? 44.0 : 46.0);
            else
                d = std::max(d * 1.28, tall ? 24.0 : 22.0);
        } else if (preset.isTemplate) {
            d = std::max(d * 2, tall ? 20.0 : 22.0);
        } else {
            d = std::max(d * 1.22, tall ? 11.0 : 13.0);
        }
        const double fx = std::clamp((m.x - originX) / std::max(1.0, frameW - m.size), 0.0, 1.0);
        const double fy = std::clamp((m.y - originY) / std::max(1.0, frameH - m.size), 0.0, 1.0);
        QPointF position;
        // The centre is mapped and half of d taken off, so enlarging a marker leaves its centre on
        // the crossing.
        if (boxFramed)
            position = QPointF((m.x + m.size / 2) * sx + inset - d / 2, (m.y + m.size / 2) * sy + inset - d / 2);
        else if (!preset.isTemplate && fourMarkers)
            position = QPointF(fx * std::max(0.0, innerW - d) + inset, fy * std::max(0.0, innerH - d) + inset);
        else
            position = QPointF((m.x - originX) * sx + inset + (wx - d) * fx,
                               (m.y - originY) * sy + inset + (wy - d) * fy);
        layout.markers.push_back({m.type, m.color, position, d});
    }
    if (preset.showGrid)
        layout.gridSpacing = std::max(8.0, preset.gridSize * s);
    return layout;
}

// Paints the scene in two passes, because the background is clipped more tightly than the grid and
// markers above it. The outer save and restore give the caller's painter back its clip, pen, brush
// and hints.
void paintMiniature(QPainter& painter, const MiniatureLayout& layout, uint32_t backgroundColor,
                    const QImage& background)
{
    const QRectF box(QPointF(0, 0), layout.box);
    // The miniature as a scene of its own: its markers already placed in the
    // box, the grid at the miniature's spacing.
    Scene scene;
    scene.backgroundColor = backgroundColor;
    for (const MiniatureMarker& marker : layout.markers) {
        ShapeItem shape;
        shape.type = marker.type;
        shape.color = marker.color;
        shape.position = marker.position;
        shape.size = marker.side;
        scene.shapes.push_back(shape);
    }
    if (layout.gridSpacing)
        scene.gridSize = *layout.gridSpacing;
    SceneLayout sceneLayout{layout.box, std::nullopt, false};
    // Tells the painter code that the positions are final box coordinates; laying them out again
    // would undo the placing done by buildMiniatureLayout().
    sceneLayout.placed = true;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer;
    outer.addRoundedRect(box, kMiniatureRadius, kMiniatureRadius);
    painter.setClipPath(outer);

    // The background has corners of its own, a little tighter than the box's.
    painter.save();
    QPainterPath inner;
    inner.addRoundedRect(box, kMiniatureBackgroundRadius, kMiniatureBackgroundRadius);
    // Intersecting keeps the outer outline in force; the restore after this pass brings back the
    // outer clip alone for the grid and markers.
    painter.setClipPath(inner, Qt::IntersectClip);
    SceneParts backgroundPart;
    backgroundPart.markers = false;
    scene_painter::paintScene(painter, scene, background, sceneLayout, backgroundPart);
    painter.restore();

    SceneParts rest;
    rest.background = false;
    rest.grid = layout.gridSpacing.has_value();
    scene_painter::paintScene(painter, scene, background, sceneLayout, rest);

    // The clip is lifted so that it does not cut into the smooth edge of the outline.
    painter.setClipping(false);
    painter.setPen(QPen(QColor(255, 255, 255, 31), 1));
    painter.setBrush(Qt::NoBrush);
    // Moving the path in by half a unit centres the 1-wide pen there, so the stroke covers the
    // box's outermost unit and does not spill outside.
    painter.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kMiniatureRadius, kMiniatureRadius);
    painter.restore();
}

} // namespace preset_preview
