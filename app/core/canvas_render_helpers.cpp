#include "core/canvas_render_helpers.h"

#include "core/grid_lines.h"
#include "core/image_decode.h"
#include "core/marker_geometry.h"

#include <QPainter>
#include <cmath>

void paintShapeToCanvas(QPainter& painter, const ShapeItem& shape)
{
    if (shape.isHidden || !(shape.size > 0))
        return;
    const double side = std::max(shape.size, 1.0);
    drawMarker(painter, shape.type, shape.color, shape.position, side, side);
}

void paintGridToCanvas(QPainter& painter, QSizeF size, double spacing)
{
    drawGridLines(painter, size, spacing, false);
}

std::optional<QImage> decodeUiImageBytes(const QByteArray& bytes)
{
    QImage image = decodeImageBytes(bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}
