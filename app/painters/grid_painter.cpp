/*
 * Draws the alignment grid at the stored spacing through scene_painter, always anti-aliased.
 */
#include "painters/grid_painter.h"

#include "painters/scene_painter.h"

void GridPainter::paint(QPainter& painter, QSizeF size) const
{
    scene_painter::paintGrid(painter, size, m_spacing, true);
}
