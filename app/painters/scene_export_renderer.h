#pragma once

#include "core/scene.h"

#include <QImage>
#include <QSizeF>
#include <optional>

// Largest raster the export rendering will allocate.
inline constexpr int kMaxExportRenderSide = 20000;
inline constexpr qint64 kMaxExportRenderPixels = 100'000'000;

// What the export rendering needs to know about the editor canvas.
struct ExportCanvas {
    QSizeF canvasSize;                   // current canvas size (may be unusable)
    QSizeF windowSize;                   // fallback when the canvas size is unusable
    std::optional<QSizeF> referenceSize; // the size stored coordinates refer to
    double devicePixelRatio = 1.0;       // clamped to 1..2
};

// Draws the scene again offscreen through scene_painter::paintScene, without
// grid, selection or handles: the background colour, the background image
// (turned as the editor canvas turns it) and every visible marker at its
// rendered place, at the device pixel ratio. At ratio 1 the pixels are those
// paintScene gives on a canvas of the same size. Returns nothing when no usable
// size can be found, the raster would be too large, or anything fails.
std::optional<QImage> renderSceneForExport(const Scene& scene, const ExportCanvas& canvas);
