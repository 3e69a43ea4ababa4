#include "painters/scene_export_renderer.h"

#include "core/canvas_geometry.h"
#include "core/canvas_render_helpers.h"
#include "core/export_helpers.h"
#include "painters/shape_painter.h"

#include <QPainter>
#include <algorithm>
#include <cmath>

namespace {

bool usable(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

void drawBackgroundImage(QPainter& painter, const QImage& image, QSizeF output)
{
    const bool portraitImage = image.height() > image.width();
    const bool landscapeOutput = output.width() >= output.height();
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (portraitImage && landscapeOutput) {
        painter.translate(output.width() / 2, output.height() / 2);
        painter.rotate(-90);
        const QRectF target(-output.height() / 2, -output.width() / 2, output.height(), output.width());
        painter.drawImage(target, image);
    } else {
        painter.drawImage(QRectF(QPointF(0, 0), output), image);
    }
    painter.restore();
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
    painter.fillRect(QRectF(QPointF(0, 0), o), QColor::fromRgba(scene.backgroundColor));

    const QByteArray backgroundBytes = sceneBackgroundBytes(scene);
    if (!backgroundBytes.isEmpty()) {
        if (const auto image = decodeUiImageBytes(backgroundBytes))
            drawBackgroundImage(painter, *image, o);
    }

    const double d = std::min(o.width() / std::max(s.width(), 1.0), o.height() / std::max(s.height(), 1.0));
    const double scale = canvas_geometry::shapeRenderScale(s, canvas.referenceSize);
    for (const ShapeItem& shape : scene.shapes) {
        if (shape.isHidden)
            continue;
        const double g = std::max(shape.size * scale, 1.0);
        const QPointF p = canvas_geometry::renderedShapePosition(shape, s, canvas.referenceSize, false);
        const double h = std::max(g * d, 4.0);
        const double fx = std::clamp(p.x() / std::max(s.width() - g, 1.0), 0.0, 1.0);
        const double fy = std::clamp(p.y() / std::max(s.height() - g, 1.0), 0.0, 1.0);
        const QPointF topLeft(fx * std::max(o.width() - h, 0.0), fy * std::max(o.height() - h, 0.0));
        painter.save();
        painter.translate(topLeft);
        ShapePainter(shape.type, shape.color).paint(painter, QSizeF(h, h));
        painter.restore();
    }
    painter.end();
    return raster;
}
