/*
 * Derives a marker's stroke widths and insets from its side length and kind.
 */
#include "core/marker_geometry.h"

#include <algorithm>

MarkerGeometry MarkerGeometry::compute(ShapeType type, QPointF topLeft, double side)
{
    MarkerGeometry g;
    g.outlineWidth = std::max(side * 0.06, 2.0);
    const bool strokesOnly = type == ShapeType::x || type == ShapeType::cross;
    g.inset = strokesOnly ? g.outlineWidth : g.outlineWidth + 4.0;
    // A side of 10 with an inset of 6 would give -2; the floor keeps the square from turning
    // negative.
    const double innerSide = std::max(side - 2 * g.inset, 0.0);
    g.inner = QRectF(topLeft.x() + g.inset, topLeft.y() + g.inset, innerSide, innerSide);
    g.crossPenWidth = innerSide * 0.15;
    g.crossArmInset = innerSide * 0.18;
    return g;
}
