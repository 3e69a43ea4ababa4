#pragma once

#include "models/preset_item.h"
#include "models/shape_item.h"
#include "models/shape_type.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class QPainter;

// Pictures of presets: the stored PNG thumbnail with the canvas size it was
// recorded on, and the live miniature the presets menu draws on its cards.
namespace preset_preview {

// Largest stored thumbnail, in pixels.
inline constexpr int kMaxThumbnailWidth = 520;
inline constexpr int kMaxThumbnailHeight = 260;

// Spreads a layout so that its outermost visible markers touch the canvas
// edges; each marker keeps its fraction of the free room between them. Sizes
// scale by the smaller factor (at least 1). Unchanged when no visible marker
// spans an area.
std::vector<ShapeItem> fitOfficialTemplateShapesToCanvas(const std::vector<ShapeItem>& shapes, QSizeF canvas);

// A template's markers as its pictures show them on a canvas of `canvas`:
// the thirds layout as applying puts it there (on the crossings of the
// thirds lines); the others rebuilt for `window` and spread to the canvas
// edges (fitOfficialTemplateShapesToCanvas).
std::vector<ShapeItem> officialTemplatePictureShapes(const PresetItem& preset, QSizeF window, QSizeF canvas);

// The thumbnail's pixel size for a canvas: the canvas's aspect within
// 520 x 260, never enlarged, at least 1 x 1 (halves round away from zero).
QSize thumbnailPixelSize(double canvasWidth, double canvasHeight);

// What a thumbnail shows.
struct ThumbnailInput {
    std::optional<QByteArray> backgroundBytes;
    uint32_t backgroundColor = 0xFF000000u;
    bool showGrid = false;
    std::vector<ShapeItem> shapes; // in canvas coordinates
    double canvasWidth = 1;
    double canvasHeight = 1;
    double gridSize = 16;
};

// The canvas drawn at thumbnailPixelSize() through scene_painter::paintScene
// (the markers laid out on a canvas of canvasWidth x canvasHeight that their
// coordinates refer to): the background colour, the background image
// stretched over the canvas and turned to its orientation as everywhere else
// (decoded at the size it is drawn; skipped when it does not decode), the
// grid when shown (anti-aliased), then every visible marker. Opaque; the
// export of the same scene at the same size has the same pixels, the grid
// apart. Null on failure.
QImage renderPresetThumbnail(const ThumbnailInput& input);
// renderPresetThumbnail() as PNG in standard Base64; nothing on failure.
std::optional<QByteArray> renderPresetThumbnailBase64(const ThumbnailInput& input);

// The picture and canvas size a preset is filled in with.
struct PreviewData {
    std::optional<QByteArray> thumbnailB64;
    double canvasWidth = 1;
    double canvasHeight = 1;
};

// A stored preset's preview data: its recorded canvas size (the current
// canvas's where unknown), its background, and its markers unscaled (a
// template's rebuilt for `window` and fitted to the canvas). The thumbnail is
// nothing when the markers cannot be read or rendering fails.
PreviewData buildPresetPreviewDataFromPreset(const PresetItem& preset, QSizeF currentCanvas, QSizeF window);

// A user preset whose thumbnail is missing or blank, or whose canvas size is
// unknown (a side absent or 1 or less). Templates never need it.
bool needsPreviewBackfill(const PresetItem& preset);

// `preset` with the new canvas size and the new thumbnail (the old one kept
// when none was rendered).
PresetItem withPreviewData(const PresetItem& preset, const PreviewData& data);

// Puts filled-in records into the live list: each record equal to a
// `before` is replaced by its `after`. Records created, edited or deleted
// meanwhile no longer equal any `before` and stay as they are. Nothing when
// no record was replaced.
std::optional<std::vector<PresetItem>>
mergeFilledPresets(const std::vector<PresetItem>& live,
                   const std::vector<std::pair<PresetItem, PresetItem>>& fills);

// One marker of a live miniature.
struct MiniatureMarker {
    ShapeType type = ShapeType::square;
    uint32_t color = 0xFFFFFFFFu;
    QPointF position;
    double side = 0;
};

// The live miniature of a preset in a box: where each visible marker goes and
// how large (markers are enlarged so they stay readable in small boxes), and
// the grid spacing when the grid is shown.
struct MiniatureLayout {
    QSizeF box;
    std::vector<MiniatureMarker> markers;
    std::optional<double> gridSpacing;
};

// Lays the preset out in a box of `box` (a side that is not finite and
// positive takes the recorded canvas's, else the window's). Marker objects
// are read leniently: missing numbers take defaults, unknown kinds are
// clamped, "colorValue" stands in for a missing "color".
MiniatureLayout buildMiniatureLayout(const PresetItem& preset, QSizeF box, QSizeF window);

// Radius of the miniature's outline and of its background.
inline constexpr double kMiniatureRadius = 10;
inline constexpr double kMiniatureBackgroundRadius = 8;

// Draws a miniature at the painter's origin through scene_painter::paintScene
// (the markers as the layout placed them): the colour or `background`
// (stretched, turned to the box's orientation), the grid, the markers, all
// clipped to the rounded box, and a thin light outline.
void paintMiniature(QPainter& painter, const MiniatureLayout& layout, uint32_t backgroundColor,
                    const QImage& background);

} // namespace preset_preview
