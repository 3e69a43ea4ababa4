#pragma once

#include "models/shape_type.h"

#include <QSizeF>
#include <cstdint>

class QPainter;

// Paints one marker of a kind and colour into an area at the painter's origin.
class ShapePainter {
public:
    ShapePainter(ShapeType type, uint32_t color) : m_type(type), m_color(color) {}

    // Paints the marker into the square (0, 0)-(w, w), w being the area's
    // width (the areas it is given are square).
    void paint(QPainter& painter, QSizeF size) const;

    // True when the kind or the colour differs from `previous`.
    bool shouldRepaint(const ShapePainter& previous) const;

    ShapeType type() const { return m_type; }
    uint32_t color() const { return m_color; }

private:
    ShapeType m_type;
    uint32_t m_color;
};
