#pragma once

#include "models/shape_item.h"

#include <QByteArray>
#include <QImage>
#include <QSizeF>
#include <optional>

class QPainter;

// Paints a marker at its own position and size in the painter's coordinates.
// Hidden markers and markers of size 0 or less are not drawn; sizes between 0
// and 1 are drawn as 1.
void paintShapeToCanvas(QPainter& painter, const ShapeItem& shape);

// Paints the grid over (0, 0)-size without anti-aliasing.
void paintGridToCanvas(QPainter& painter, QSizeF size, double spacing);

// The first frame of encoded image bytes, or nothing when they cannot be
// decoded (including rasters too large to accept).
std::optional<QImage> decodeUiImageBytes(const QByteArray& bytes);
