#include "painters/grid_painter.h"

#include "core/grid_lines.h"

void GridPainter::paint(QPainter& painter, QSizeF size) const
{
    drawGridLines(painter, size, m_spacing, true);
}
