#include "painters/scene_export_renderer.h"

#include "core/canvas_geometry.h"
#include "core/canvas_render_helpers.h"
#include "core/export_helpers.h"
#include "painters/scene_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool usable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

double clampedRatio(double ratio)
{
    return std::isfinite(ratio) ? std::clamp(ratio, 1.0, 2.0) : 1.0;
}

QImage decodedBackground(const Scene& scene)
{
    const QByteArray bytes = sceneBackgroundBytes(scene);
    if (bytes.isEmpty())
        return {};
    auto image = decodeUiImageBytes(bytes);
    return image ? std::move(*image) : QImage();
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

std::optional<QImage> renderSceneForExport(const Scene& scene, const ExportCanvas& canvas)
{
    const auto o = exportLayoutSize(canvas);
    const auto pixels = exportRenderPixelSize(canvas);
    if (!o || !pixels)
        return std::nullopt;

    // The background colour is always drawn opaque: no alpha channel needed.
    QImage raster(*pixels, QImage::Format_RGB32);
    if (raster.isNull())
        return std::nullopt;
    raster.fill(Qt::black);

    QPainter painter(&raster);
    if (!painter.isActive())
        return std::nullopt;
    const double ratio = clampedRatio(canvas.devicePixelRatio);
    painter.scale(ratio, ratio);
    // The output size equals the canvas size here (both are usable), so the
    // scene is laid out on `o` exactly as the editor lays it out on the canvas.
    scene_painter::paintScene(painter, scene, decodedBackground(scene),
                              SceneLayout{*o, canvas.referenceSize, false}, false);
    painter.end();
    return raster;
}

std::optional<QImage> renderSceneForExportAt(const Scene& scene, const ExportCanvas& canvas, QSize output,
                                             bool turnClockwise, QColor underlay)
{
    const auto o = exportLayoutSize(canvas);
    if (!o || output.isEmpty() || output.width() > kMaxExportRenderSide || output.height() > kMaxExportRenderSide)
        return std::nullopt;
    try {
        // The background colour is always drawn opaque, so the picture is:
        // a raster without alpha is cheaper to paint and to encode.
        QImage raster(output, QImage::Format_RGB32);
        if (raster.isNull())
            return std::nullopt;
        raster.fill(underlay.alpha() == 255 ? underlay : QColor(Qt::black));

        QPainter painter(&raster);
        if (!painter.isActive())
            return std::nullopt;
        // The upright picture before the turn: as wide as the output is high
        // when it is turned.
        const QSize upright = turnClockwise ? output.transposed() : output;
        if (turnClockwise) {
            // (x, y) of the upright picture lands on (height - y, x): its top
            // edge becomes the right edge.
            painter.translate(output.width(), 0);
            painter.rotate(90);
        }
        painter.scale(upright.width() / o->width(), upright.height() / o->height());
        scene_painter::paintScene(painter, scene, decodedBackground(scene),
                                  SceneLayout{*o, canvas.referenceSize, false}, false);
        painter.end();
        return raster;
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

bool exportBackgroundIsUnusable(const Scene& scene)
{
    if (scene.backgroundImageBytes.isEmpty() && scene.backgroundImagePath.isEmpty())
        return false;
    return decodedBackground(scene).isNull();
}
