#include "painters/shape_painter.h"

#include "core/marker_geometry.h"

void ShapePainter::paint(QPainter& painter, QSizeF size) const
{
    drawMarker(painter, m_type, m_color, QPointF(0, 0), size.width(), size.height());
}

bool ShapePainter::shouldRepaint(const ShapePainter& previous) const
{
    return previous.m_type != m_type || previous.m_color != m_color;
}
