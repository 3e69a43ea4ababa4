/*
 * Makes stored numbers usable, rejecting or narrowing those out of range.
 */
#include "services/preference_keys.h"

#include <algorithm>
#include <cmath>

namespace prefkeys {

std::optional<double> clampedGridSize(double stored)
{
    // NaN compares false with both limits, so the clamp would return it.
    if (std::isnan(stored))
        return std::nullopt;
    return std::clamp(stored, kMinGridSize, kMaxGridSize);
}

std::optional<ShapeType> selectedShapeType(qint64 stored)
{
    return shapeTypeFromIndex(stored);
}

uint32_t argbFromStored(qint64 stored)
{
    return uint32_t(quint64(stored) & 0xFFFFFFFFu);
}

} // namespace prefkeys
