/*
 * Draws one marker by passing its kind and colour to scene_painter, with the width alone as the
 * side.
 */
#include "painters/shape_painter.h"

#include "painters/scene_painter.h"

void ShapePainter::paint(QPainter& painter, QSizeF size) const
{
    scene_painter::paintMarkerShape(painter, m_type, m_color, QPointF(0, 0), size.width());
}

bool ShapePainter::shouldRepaint(const ShapePainter& previous) const
{
    return previous.m_type != m_type || previous.m_color != m_color;
}
