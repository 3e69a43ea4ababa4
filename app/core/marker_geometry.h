#pragma once

#include "models/shape_type.h"

#include <QRectF>
#include <cstdint>

class QPainter;

// Where the strokes of a marker go, for a marker drawn in a box whose
// top-left corner is `origin`, of width `side` (height `height`, equal to
// `side` for a square box).
struct MarkerGeometry {
    double outlineWidth = 0; // w: 6 % of the side, at least 2
    double inset = 0;        // b: w for x and cross, w + 4 otherwise
    QRectF inner;            // the inner area the strokes run on
    double crossPenWidth = 0;

    static MarkerGeometry compute(ShapeType type, QPointF origin, double side, double height);
};

// Draws a marker with the outline, fill and cross pens in `argb`, anti-aliased.
// Non-finite geometry draws nothing.
void drawMarker(QPainter& painter, ShapeType type, uint32_t argb, QPointF origin, double side, double height);
