#pragma once

#include "models/json_helpers.h"
#include "models/shape_type.h"

#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>

// One tracking marker: a square bounding box at `position` with side `size`,
// in stored canvas units.
struct ShapeItem {
    ShapeType type = ShapeType::square;
    QPointF position;
    double size = 0.0;
    uint32_t color = 0xFF000000u; // ARGB
    std::optional<QString> customName;
    bool isLocked = false;
    bool isHidden = false;

    // The eight keys "type", "x", "y", "size", "color", "customName",
    // "isLocked", "isHidden", in that order; x, y and size as floating-point.
    Json toJson() const;

    // Builds a marker from its JSON object. Throws FormatError when "type",
    // "x", "y", "size" or "color" is missing or not a number, when "type" is not
    // an integer or is outside 0..5. Unknown keys are ignored.
    static ShapeItem fromJson(const Json& json);

    bool operator==(const ShapeItem&) const = default;
};
