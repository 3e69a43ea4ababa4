/*
 * Converts markers between stored units and a canvas of any size. The size functions pick a
 * reference size, shapeRenderScale derives one scale from it, and the position and movement
 * functions build on both. Nothing is kept between calls, so canvas, reference and full-screen
 * flag must match for a position and its movement to agree.
 */
#include "core/canvas_geometry.h"

#include <algorithm>
#include <cmath>

namespace canvas_geometry {

namespace {
double fullscreenInset(bool isFullscreen)
{
    return isFullscreen ? 2.0 : 0.0;
}
} // namespace

QSizeF atLeastOne(QSizeF size)
{
    return {std::max(size.width(), 1.0), std::max(size.height(), 1.0)};
}

bool isLaidOutSize(QSizeF size)
{
    return std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
}

QSizeF editingCanvasSize(QSizeF canvas, const std::optional<QSizeF>& reference, QSizeF window, bool uiHidden)
{
    if (!uiHidden && isLaidOutSize(canvas))
        return canvas;
    if (reference && isLaidOutSize(*reference))
        return *reference;
    // Reached with a laid-out canvas only when the UI is hidden and no usable reference is stored.
    if (isLaidOutSize(canvas))
        return canvas;
    return atLeastOne(window);
}

QSizeF renderReferenceCanvasSize(QSizeF canvas, const std::optional<QSizeF>& reference)
{
    return atLeastOne(reference ? *reference : canvas);
}

double shapeRenderScale(QSizeF canvas, const std::optional<QSizeF>& reference)
{
    const QSizeF r = renderReferenceCanvasSize(canvas, reference);
    // The smaller ratio keeps markers square and fitting: R 1000x600 on a canvas of 800x300 gives
    // min(0.8, 0.5) = 0.5.
    return std::max(std::min(canvas.width() / r.width(), canvas.height() / r.height()), 0.0001);
}

double renderedShapeSize(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference)
{
    return std::max(shape.size * shapeRenderScale(canvas, reference), 1.0);
}

QPointF renderedShapePosition(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference,
                              bool isFullscreen)
{
    const QSizeF r = renderReferenceCanvasSize(canvas, reference);
    const double rendered = renderedShapeSize(shape, canvas, reference);
    const double inset = fullscreenInset(isFullscreen);
    // The floor of 1 keeps the clamp range valid and the division below defined when a marker is
    // as large as R.
    const double ex = std::max(r.width() - shape.size, 1.0);
    const double ey = std::max(r.height() - shape.size, 1.0);
    const double gx = std::max(canvas.width() - rendered - 2 * inset, 0.0);
    const double gy = std::max(canvas.height() - rendered - 2 * inset, 0.0);
    const double x = std::clamp(shape.position.x(), 0.0, ex);
    const double y = std::clamp(shape.position.y(), 0.0, ey);
    // With R 1000x500, canvas 500x250, size 100 and x 450, not full-screen: rendered is 50, ex
    // 900, gx 450, so x becomes 225.
    return {inset + x / ex * gx, inset + y / ey * gy};
}

QPointF mapCanvasDeltaToStoredDelta(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference,
                                    QPointF delta, bool isFullscreen)
{
    const QSizeF r = renderReferenceCanvasSize(canvas, reference);
    const double rendered = renderedShapeSize(shape, canvas, reference);
    const double inset = fullscreenInset(isFullscreen);
    // Stored room over canvas room: 900 / 450 = 2 in that example, so dragging by 10 moves the
    // marker 20 stored units.
    const double sx = std::max(r.width() - shape.size, 1.0) / std::max(canvas.width() - rendered - 2 * inset, 1.0);
    const double sy =
        std::max(r.height() - shape.size, 1.0) / std::max(canvas.height() - rendered - 2 * inset, 1.0);
    return {delta.x() * sx, delta.y() * sy};
}

} // namespace canvas_geometry
