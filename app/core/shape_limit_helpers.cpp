/*
 * Turns a window size into a marker limit, clamping in double before the int conversion so that
 * huge sides cannot overflow it.
 */
#include "core/shape_limit_helpers.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kMaxCellsPerSide = 100000.0;
constexpr double kMaxCells = 1000000.0;

// Whole cells along one side, 1..100000.
double cellsAlong(double side)
{
    if (!(side >= 1.0)) // NaN included
        side = 1.0;
    return std::clamp(std::floor(side / kShapeLimitCell), 1.0, kMaxCellsPerSide);
}

} // namespace

int maxShapesForCanvas(double width, double height)
{
    // A window of 100 x 70 gives 3 * 2 = 6.
    const double cells = std::clamp(cellsAlong(width) * cellsAlong(height), 1.0, kMaxCells);
    return std::min(int(cells), kMaxShapeCount);
}
