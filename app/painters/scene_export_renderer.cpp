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

} // namespace

std::optional<QImage> renderSceneForExport(const Scene& scene, const ExportCanvas& canvas)
{
    const QSizeF s =
        usable(canvas.canvasSize) ? canvas.canvasSize : canvas_geometry::atLeastOne(canvas.windowSize);
    if (!usable(s))
        return std::nullopt;
    const QSizeF o = resolveExportCanvasSizeLikeScreenshot(s);
    if (!usable(o))
        return std::nullopt;

    double ratio = canvas.devicePixelRatio;
    if (!std::isfinite(ratio))
        ratio = 1.0;
    ratio = std::clamp(ratio, 1.0, 2.0);
    const double pw = std::max(roundHalfAwayFromZero(o.width() * ratio), 1.0);
    const double ph = std::max(roundHalfAwayFromZero(o.height() * ratio), 1.0);
    if (pw > kMaxExportRenderSide || ph > kMaxExportRenderSide || pw * ph > kMaxExportRenderPixels)
        return std::nullopt;

    QImage raster(static_cast<int>(pw), static_cast<int>(ph), QImage::Format_ARGB32_Premultiplied);
    if (raster.isNull())
        return std::nullopt;
    raster.fill(Qt::transparent);

    QPainter painter(&raster);
    if (!painter.isActive())
        return std::nullopt;
    painter.scale(ratio, ratio);

    QImage background;
    const QByteArray backgroundBytes = sceneBackgroundBytes(scene);
    if (!backgroundBytes.isEmpty()) {
        if (auto image = decodeUiImageBytes(backgroundBytes))
            background = std::move(*image);
    }
    // The output size equals the canvas size here (both are usable), so the
    // scene is laid out on `o` exactly as the editor lays it out on the canvas.
    scene_painter::paintScene(painter, scene, background, SceneLayout{o, canvas.referenceSize, false}, false);
    painter.end();
    return raster;
}
