#pragma once

#include <QPainter>
#include <QSizeF>

// The spacing actually used: 16 when `spacing` is 0 or less (or not a number).
double effectiveGridSpacing(double spacing);

// Draws the alignment grid over (0, 0)-size: white at 16 % opacity, width 1,
// one straight line per grid line, lines at 0, g, 2g, ... up to and including
// the size.
void drawGridLines(QPainter& painter, QSizeF size, double spacing, bool antialiased);
