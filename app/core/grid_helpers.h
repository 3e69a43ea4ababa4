#pragma once

#include <QPointF>

// Snapping to multiples of the grid spacing, counted from the canvas origin.

// round(value / spacing) x spacing, halves away from zero; a spacing of 0 or
// less counts as 1.
double snapValueToGrid(double value, double spacing);
// The size snapped when `snap` is set, else unchanged.
double snapSizeToGrid(bool snap, double size, double spacing);
// Both coordinates snapped when `snap` is set, else unchanged.
QPointF snapOffsetToGrid(QPointF point, bool snap, double spacing);
