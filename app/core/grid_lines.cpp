/*
 * Paints evenly spaced vertical and horizontal lines over an area, leaving the painter's state as
 * it was.
 */
#include "core/grid_lines.h"

#include <QLineF>
#include <QPen>
#include <cmath>

double effectiveGridSpacing(double spacing)
{
    return (spacing > 0 && std::isfinite(spacing)) ? spacing : 16.0;
}

void drawGridLines(QPainter& painter, QSizeF size, double spacing, bool antialiased)
{
    const double g = effectiveGridSpacing(spacing);
    const double w = size.width();
    const double h = size.height();
    // An infinite size would keep the loops below from ending.
    if (!std::isfinite(w) || !std::isfinite(h))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, antialiased);
    painter.setPen(QPen(QColor(255, 255, 255, qRound(0.16 * 255)), 1.0));
    // Multiplying the index avoids summed rounding errors; width 40 at spacing 16 gives 0, 16 and
    // 32.
    for (long long i = 0; i * g <= w; ++i)
        painter.drawLine(QLineF(i * g, 0, i * g, h));
    for (long long i = 0; i * g <= h; ++i)
        painter.drawLine(QLineF(0, i * g, w, i * g));
    painter.restore();
}
