#pragma once

#include "core/scene.h"
#include "models/shape_item.h"
#include "models/shape_type.h"

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <cstdint>
#include <optional>
#include <vector>

class QPainter;
class QTransform;

// The canvas a scene is drawn on, in logical pixels: its size, the size stored
// marker coordinates refer to (none: the canvas itself) and whether it is the
// full-screen canvas (markers kept 2 in from every edge). With `placed` the
// markers' stored position and size are canvas coordinates already (a layout
// that placed them itself, as the presets' miniatures do): each is drawn
// there at its size (at least 1), neither mapped nor kept inside the canvas.
struct SceneLayout {
    QSizeF canvas;
    std::optional<QSizeF> reference;
    bool fullscreen = false;
    bool placed = false;
};

// What a picture of a scene includes besides the order it is drawn in, which
// is fixed: the background (colour, then image), the grid, the markers.
struct SceneParts {
    bool background = true;
    // The grid with the scene's spacing, anti-aliased, over the background
    // and under every marker.
    bool grid = false;
    // The visible markers in list order.
    bool markers = true;
    // A marker left out (the editor canvas draws the one being edited on its
    // own, over a cached picture of the rest).
    std::optional<int> skip;
    // Only the markers listed before this index (a picture of what lies
    // under a marker being moved; the caller draws it and those above).
    std::optional<int> markersBefore;
    // A marker drawn in its selected form (see paintMarker).
    std::optional<int> selected;
    // The device pixels kept of the picture, in the painter's device
    // coordinates (one band of a taller picture): markers that cannot reach
    // them are not drawn. The pixels kept are the same either way.
    std::optional<QRect> devicePixels;
};

// The one drawing path for a scene: the editor canvas, the presets' pictures
// and miniatures and the export all compose it through paintScene (the
// editor canvas draws the marker being edited above it with paintMarker), on
// any paint device and under any transform the caller sets (a device pixel
// ratio or a picture's scale is a scale on the painter). Every function
// leaves the painter's state as it found it.
namespace scene_painter {

// Fills (0, 0)-canvas with the colour `argb` laid over black (backdropColor:
// the backdrop is opaque whatever the stored alpha), then draws `image` (when not
// null) stretched over the same rectangle with smooth filtering; an image more
// than twice the size of the device pixels it covers is first reduced with an
// area filter. The image is turned a quarter turn anticlockwise first when it
// and the canvas differ in orientation: the canvas is landscape when its width
// is at least its height, the image portrait when narrower than high and
// landscape when wider than high; a square image is never turned. Non-finite
// sizes draw nothing.
void paintBackground(QPainter& painter, QSizeF canvas, uint32_t argb, const QImage& image);

// The alignment grid over (0, 0)-size: white at 16 % opacity, width 1, one
// straight line per grid line at 0, g, 2g, ... up to and including the size
// on each axis. A spacing of 0 or less (or not a number) is taken as 16.
// Non-finite sizes, and grids of more than 100000 lines on an axis, draw
// nothing.
void paintGrid(QPainter& painter, QSizeF size, double spacing, bool antialiased);

// One marker of a kind and colour drawn anti-aliased into the square of side
// `side` whose top-left corner is `topLeft` (the strokes stay inside that
// square; see MarkerGeometry). Hidden-ness is the caller's business.
// Non-finite or negative geometry draws nothing.
void paintMarkerShape(QPainter& painter, ShapeType type, uint32_t argb, QPointF topLeft, double side);

// A marker at its rendered place and size on the layout's canvas
// (canvas_geometry::renderedShapePosition / renderedShapeSize). A selected
// marker is drawn into the square 2 in from each edge of that place (side
// r - 4, at least 0), leaving room for the selection frame. Hidden markers and
// markers of size 0 or less (or not a number) are not drawn.
void paintMarker(QPainter& painter, const ShapeItem& shape, const SceneLayout& layout, bool selected = false);

// Every marker of `shapes` in list order as paintMarker draws it, leaving out
// the one at index `skip` when given.
void paintMarkers(QPainter& painter, const std::vector<ShapeItem>& shapes, const SceneLayout& layout,
                  std::optional<int> skip = {});

// The scene over (0, 0)-layout.canvas, the parts `parts` includes: the
// background colour and `background` image (paintBackground), the grid with
// the scene's spacing (paintGrid, anti-aliased), then the markers
// (paintMarker). Drawn at another size (the painter scaled), the same picture
// only differs in scale.
void paintScene(QPainter& painter, const Scene& scene, const QImage& background, const SceneLayout& layout,
                const SceneParts& parts);

// For each band of `bandRows` device rows of a picture `rows` high, drawn
// under `toDevice`: how many of the scene's markers paintScene may draw into
// it (as it culls them for SceneParts::devicePixels).
std::vector<int> markersPerBand(const Scene& scene, const SceneLayout& layout, const QTransform& toDevice,
                                int rows, int bandRows);

// The whole scene, the grid only when `drawGrid`; nothing of the selection.
void paintScene(QPainter& painter, const Scene& scene, const QImage& background, const SceneLayout& layout,
                bool drawGrid);

// The pixel size to decode a background image of `image` pixels at, for
// paintBackground on `canvas` under `toDevice` (the painter's device
// transform): each side no larger than the device pixels it covers, turned
// as paintBackground turns it, so that no image costs more memory than the
// picture. An image no larger than that keeps its own size and is drawn
// exactly as paintBackground draws it.
QSize backgroundDecodeSize(QSize image, QSizeF canvas, const QTransform& toDevice);

// Whether paintBackground turns an image of `image` pixels on `canvas`.
bool backgroundTurns(QSizeF canvas, QSize image);

// Whether decodeBackground decodes an image of `image` pixels whole (its
// raster takes at most 16 MiB).
bool backgroundDecodedWhole(QSize image);

// Encoded background bytes decoded for paintBackground on `canvas` under
// `toDevice`: an image of at most 16 MiB decoded whole, reduced once as
// paintBackground would reduce it (so drawn exactly as the whole image
// would be); a larger one straight at backgroundDecodeSize where the format
// allows. Null when they do not decode.
QImage decodeBackground(const QByteArray& bytes, QSizeF canvas, const QTransform& toDevice);

} // namespace scene_painter
