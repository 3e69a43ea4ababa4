#include "painters/scene_export_renderer.h"

#include "core/canvas_geometry.h"
#include "core/export_helpers.h"
#include "core/image_decode.h"
#include "painters/scene_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace {

// Rows kept around a marker's square when deciding which bands it touches:
// anti-aliased edges reach at most one pixel beyond the geometry.
constexpr int kMarkerRowMargin = 3;

bool usable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

double clampedRatio(double ratio)
{
    return std::isfinite(ratio) ? std::clamp(ratio, 1.0, 2.0) : 1.0;
}

// Whether scene_painter::paintBackground turns an image of `image` pixels on
// `canvas` (the same rule, needed here before the image is decoded).
bool backgroundTurns(QSizeF canvas, QSize image)
{
    const bool landscapeCanvas = canvas.width() >= canvas.height();
    return (landscapeCanvas && image.width() < image.height()) ||
           (!landscapeCanvas && image.width() > image.height());
}

// Device pixels the background covers under `transform` (layout to device
// pixels) on `canvas`, computed as scene_painter computes them while it draws
// (the turn included).
QSizeF backgroundDevicePixels(QSize image, QSizeF canvas, const QTransform& transform)
{
    QTransform t = transform;
    QSizeF target = canvas;
    if (backgroundTurns(canvas, image)) {
        t.translate(canvas.width() / 2, canvas.height() / 2);
        t.rotate(-90);
        target = canvas.transposed();
    }
    return {target.width() * std::hypot(t.m11(), t.m12()), target.height() * std::hypot(t.m21(), t.m22())};
}

bool usablePixels(QSizeF pixels)
{
    return std::isfinite(pixels.width()) && std::isfinite(pixels.height()) && pixels.width() >= 1 &&
           pixels.height() >= 1;
}

// The reduction scene_painter makes before drawing an image more than twice
// the size of the device pixels it covers (an area filter to about those
// pixels); nothing when it draws the image as it is.
std::optional<QSize> painterReduction(QSize image, QSizeF pixels)
{
    if (!usablePixels(pixels) || !(image.width() > 2 * pixels.width() || image.height() > 2 * pixels.height()))
        return std::nullopt;
    return QSize(static_cast<int>(std::min(std::round(pixels.width()), double(image.width()))),
                 static_cast<int>(std::min(std::round(pixels.height()), double(image.height()))));
}

// The size a background too large to decode whole is decoded at: each side
// no larger than the device pixels it covers, so that no image costs more
// memory than the picture.
QSize drawnBackgroundSize(QSize image, QSizeF pixels)
{
    if (!usablePixels(pixels) ||
        (image.width() <= std::round(pixels.width()) && image.height() <= std::round(pixels.height())))
        return image;
    return {static_cast<int>(std::min(std::round(pixels.width()), double(image.width()))),
            static_cast<int>(std::min(std::round(pixels.height()), double(image.height())))};
}

// A background whose whole raster stays within this many bytes is decoded
// whole and drawn exactly as scene_painter draws it; a larger one is decoded
// straight at the size it is drawn (see the class comment).
constexpr qint64 kWholeBackgroundBytes = 16ll * 1024 * 1024;

bool namesBackground(const Scene& scene)
{
    return !scene.backgroundImageBytes.isEmpty() || !scene.backgroundImagePath.isEmpty();
}

} // namespace

std::optional<QSizeF> exportLayoutSize(const ExportCanvas& canvas)
{
    QSizeF s;
    if (usable(canvas.canvasSize))
        s = canvas.canvasSize;
    else if (canvas.referenceSize && usable(*canvas.referenceSize))
        s = *canvas.referenceSize;
    else
        s = canvas_geometry::atLeastOne(canvas.windowSize);
    if (!usable(s))
        return std::nullopt;
    const QSizeF o = resolveExportCanvasSizeLikeScreenshot(s);
    if (!usable(o))
        return std::nullopt;
    return o;
}

std::optional<QSize> exportRenderPixelSize(const ExportCanvas& canvas)
{
    const auto o = exportLayoutSize(canvas);
    if (!o)
        return std::nullopt;
    const double ratio = clampedRatio(canvas.devicePixelRatio);
    const double pw = std::max(roundHalfAwayFromZero(o->width() * ratio), 1.0);
    const double ph = std::max(roundHalfAwayFromZero(o->height() * ratio), 1.0);
    if (pw > kMaxExportRenderSide || ph > kMaxExportRenderSide || pw * ph > kMaxExportRenderPixels)
        return std::nullopt;
    return QSize(static_cast<int>(pw), static_cast<int>(ph));
}

std::optional<SceneBandRenderer> SceneBandRenderer::prepare(const Scene& scene, const ExportCanvas& canvas,
                                                            QSize output, bool turnClockwise)
{
    const auto layout = exportLayoutSize(canvas);
    if (!layout || output.isEmpty() || output.width() > kMaxExportRenderSide ||
        output.height() > kMaxExportRenderSide)
        return std::nullopt;
    SceneBandRenderer renderer;
    renderer.m_scene = scene;
    renderer.m_scene.backgroundImageBytes.clear(); // decoded below; not needed twice
    renderer.m_layout = *layout;
    renderer.m_reference = canvas.referenceSize;
    renderer.m_output = output;

    // The upright picture before the turn: as wide as the output is high when
    // it is turned. (x, y) of the upright picture lands on (height - y, x).
    const QSize upright = turnClockwise ? output.transposed() : output;
    if (turnClockwise) {
        renderer.m_transform.translate(output.width(), 0);
        renderer.m_transform.rotate(90);
    }
    renderer.m_transform.scale(upright.width() / layout->width(), upright.height() / layout->height());

    if (namesBackground(scene)) {
        const QTransform transform = renderer.m_transform;
        const QSizeF canvasSize = *layout;
        renderer.m_background = decodeImageBytesAt(sceneBackgroundBytes(scene), [&](QSize claimed) {
            if (qint64(claimed.width()) * claimed.height() * 4 <= kWholeBackgroundBytes)
                return claimed;
            return drawnBackgroundSize(claimed, backgroundDevicePixels(claimed, canvasSize, transform));
        });
        // Reduced once here as scene_painter would reduce it in every band.
        const QImage& decoded = renderer.m_background;
        if (const auto reduced = painterReduction(
                decoded.size(), backgroundDevicePixels(decoded.size(), canvasSize, transform))) {
            renderer.m_background =
                decoded.scaled(*reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
        renderer.m_backgroundLeftOut = renderer.m_background.isNull();
    }

    const SceneLayout sceneLayout{renderer.m_layout, renderer.m_reference, false};
    for (size_t i = 0; i < scene.shapes.size(); ++i) {
        const ShapeItem& shape = scene.shapes[i];
        if (shape.isHidden || !(shape.size > 0))
            continue;
        const double side = canvas_geometry::renderedShapeSize(shape, sceneLayout.canvas, sceneLayout.reference);
        const QPointF topLeft =
            canvas_geometry::renderedShapePosition(shape, sceneLayout.canvas, sceneLayout.reference, false);
        const QRectF device = renderer.m_transform.mapRect(QRectF(topLeft, QSizeF(side, side)));
        MarkerRows rows;
        rows.index = i;
        if (std::isfinite(device.top()) && std::isfinite(device.bottom()) && std::abs(device.top()) < 1e9 &&
            std::abs(device.bottom()) < 1e9) {
            rows.first = static_cast<int>(std::floor(device.top())) - kMarkerRowMargin;
            rows.last = static_cast<int>(std::ceil(device.bottom())) + kMarkerRowMargin;
        } else {
            // Geometry too wild to bound: drawn in every band (scene_painter
            // decides what it makes of it).
            rows.first = std::numeric_limits<int>::min();
            rows.last = std::numeric_limits<int>::max();
        }
        renderer.m_markers.push_back(rows);
    }
    return renderer;
}

bool SceneBandRenderer::render(QImage& band, int top) const
{
    if (band.isNull() || band.width() != m_output.width() || band.format() != QImage::Format_RGB32 || top < 0 ||
        top + band.height() > m_output.height())
        return false;
    band.fill(Qt::black);
    QPainter painter(&band);
    if (!painter.isActive())
        return false;
    painter.translate(0, -top);
    painter.setTransform(m_transform, true);
    const SceneLayout layout{m_layout, m_reference, false};
    // What paintScene draws without the grid, leaving out the markers that
    // cannot reach these rows.
    scene_painter::paintBackground(painter, m_layout, m_scene.backgroundColor, m_background);
    const int bottom = top + band.height() - 1;
    for (const MarkerRows& rows : m_markers) {
        if (rows.last < top || rows.first > bottom)
            continue;
        scene_painter::paintMarker(painter, m_scene.shapes[rows.index], layout);
    }
    painter.end();
    return true;
}

std::optional<QImage> renderScenePreview(const Scene& scene, const ExportCanvas& canvas, QSize box)
{
    const auto pixels = exportRenderPixelSize(canvas);
    if (!pixels || box.isEmpty())
        return std::nullopt;
    QSize size = *pixels;
    if (size.width() > box.width() || size.height() > box.height())
        size = size.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    try {
        const auto renderer = SceneBandRenderer::prepare(scene, canvas, size, false);
        if (!renderer)
            return std::nullopt;
        QImage image(size, QImage::Format_RGB32);
        if (image.isNull() || !renderer->render(image, 0))
            return std::nullopt;
        return image;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}
