/*
 * Maps marker kinds to their names, and stored numbers back to kinds.
 */
#include "models/shape_type.h"

QString shapeTypeName(ShapeType type)
{
    switch (type) {
    case ShapeType::square:
        return QStringLiteral("square");
    case ShapeType::circle:
        return QStringLiteral("circle");
    case ShapeType::x:
        return QStringLiteral("x");
    case ShapeType::cross:
        return QStringLiteral("cross");
    case ShapeType::filledCircleCross:
        return QStringLiteral("filledCircleCross");
    case ShapeType::filledCircle:
        return QStringLiteral("filledCircle");
    }
    // Reached only when the value matches no enumerator; the name is then a null string.
    return {};
}

std::optional<ShapeType> shapeTypeFromIndex(long long index)
{
    // The check comes before the cast: 5 gives filledCircle, 6 and -1 give nothing.
    if (index < 0 || index >= kShapeTypeCount)
        return std::nullopt;
    return static_cast<ShapeType>(index);
}
