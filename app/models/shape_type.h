#pragma once

#include <QString>
#include <optional>

// Marker kinds. The numeric value is what the stored JSON form holds, so the
// order is fixed.
enum class ShapeType : int {
    square = 0,
    circle = 1,
    x = 2,
    cross = 3,
    filledCircleCross = 4,
    filledCircle = 5,
};

inline constexpr int kShapeTypeCount = 6;

// "square", "filledCircle", ...
QString shapeTypeName(ShapeType type);
// The kind with this stored number, or nothing when the number is out of range.
std::optional<ShapeType> shapeTypeFromIndex(long long index);
