#pragma once

#include "models/shape_type.h"

#include <QRectF>

// Where the strokes of a marker go, for a marker drawn in the square whose
// top-left corner is `topLeft` and whose side is `side`.
struct MarkerGeometry {
    double outlineWidth = 0;  // w: 6 % of the side, at least 2
    double inset = 0;         // b: w for x and cross, w + 4 for the other kinds
    QRectF inner;             // the inner square (side - 2b, at least 0) the strokes run on
    double crossPenWidth = 0; // 15 % of the inner side (filledCircleCross)
    double crossArmInset = 0; // 18 % of the inner side: how far the cross arms stop short of its edges

    static MarkerGeometry compute(ShapeType type, QPointF topLeft, double side);
};
