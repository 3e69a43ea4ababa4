/*
 * Rounds sizes and points to the nearest multiple of a spacing: 25 at spacing 16 is 1.5625 steps,
 * rounds to 2 and gives 32.
 */
#include "core/grid_helpers.h"

#include <cmath>

double snapValueToGrid(double value, double spacing)
{
    const double g = spacing > 0 ? spacing : 1.0;
    return std::round(value / g) * g;
}

double snapSizeToGrid(bool snap, double size, double spacing)
{
    return snap ? snapValueToGrid(size, spacing) : size;
}

QPointF snapOffsetToGrid(QPointF point, bool snap, double spacing)
{
    if (!snap)
        return point;
    return {snapValueToGrid(point.x(), spacing), snapValueToGrid(point.y(), spacing)};
}
