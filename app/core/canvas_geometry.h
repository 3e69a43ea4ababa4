#pragma once

#include "models/shape_item.h"

#include <QPointF>
#include <QSizeF>
#include <optional>

// Mapping of stored marker coordinates (reference canvas units) onto a canvas
// of any size. All sizes are logical pixels.
namespace canvas_geometry {

// True for a size that a laid-out canvas has: finite, each side above 1.
bool isLaidOutSize(QSizeF size);

// The size of the editing canvas, which presets are applied for, new presets
// and exports are made from: the canvas as laid out while the UI is shown;
// else (presenting, or not laid out yet) the reference size stored
// coordinates refer to, which is the editing canvas measured last; else the
// canvas; else the window. Each side at least 1.
QSizeF editingCanvasSize(QSizeF canvas, const std::optional<QSizeF>& reference, QSizeF window, bool uiHidden);

// Reference size R: `reference` when set, else the canvas size; each dimension
// at least 1.
QSizeF renderReferenceCanvasSize(QSizeF canvas, const std::optional<QSizeF>& reference);

// Uniform scale from R to the canvas: min of both ratios, at least 0.0001.
double shapeRenderScale(QSizeF canvas, const std::optional<QSizeF>& reference);

// Side of a marker on the canvas: size x scale, at least 1.
double renderedShapeSize(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference);

// Top-left corner on the canvas: the marker keeps its fraction of the free
// room; 2 in from every edge in full-screen.
QPointF renderedShapePosition(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference,
                              bool isFullscreen = false);

// A movement on the canvas expressed in stored units (inverse of the position
// mapping for movements).
QPointF mapCanvasDeltaToStoredDelta(const ShapeItem& shape, QSizeF canvas, const std::optional<QSizeF>& reference,
                                    QPointF delta, bool isFullscreen = false);

// A window size with each dimension raised to at least 1.
QSizeF atLeastOne(QSizeF size);

} // namespace canvas_geometry
