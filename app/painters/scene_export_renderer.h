#pragma once

#include "core/scene.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QSizeF>
#include <optional>

// Largest raster the export rendering will allocate.
inline constexpr int kMaxExportRenderSide = 20000;
inline constexpr qint64 kMaxExportRenderPixels = 100'000'000;

// What the export rendering needs to know about the editor canvas.
struct ExportCanvas {
    QSizeF canvasSize;                   // current canvas size (may be unusable)
    QSizeF windowSize;                   // last fallback when no other size is usable
    std::optional<QSizeF> referenceSize; // the size stored coordinates refer to
    double devicePixelRatio = 1.0;       // clamped to 1..2
};

// The logical canvas the scene is laid out on: the canvas size when both
// sides are finite and above 1, else the reference size when that is, else
// the window size with each side raised to at least 1. Nothing when even that
// is not usable.
std::optional<QSizeF> exportLayoutSize(const ExportCanvas& canvas);

// The pixel size renderSceneForExport gives: the layout size times the
// clamped device pixel ratio, each side rounded half away from zero. Nothing
// when there is no usable layout or the raster would exceed the limits above.
std::optional<QSize> exportRenderPixelSize(const ExportCanvas& canvas);

// Draws the scene again offscreen through scene_painter::paintScene, without
// grid, selection or handles: the background colour, the background image
// (turned as the editor canvas turns it) and every visible marker at its
// rendered place, at the device pixel ratio. At ratio 1 the pixels are those
// paintScene gives on a canvas of the same size. Returns nothing when no usable
// size can be found, the raster would be too large, or anything fails.
std::optional<QImage> renderSceneForExport(const Scene& scene, const ExportCanvas& canvas);

// The scene drawn straight into a raster of `output` pixels: what
// renderSceneForExport draws, stretched to `output` (after a quarter turn
// clockwise when `turnClockwise`, in which case `output` is the turned size),
// but with every marker drawn as a vector at its final size and place and the
// background image sampled once from its own pixels, so edges stay sharp at
// any size. `underlay` is painted first (transparent by default; white where
// the output format has no alpha); the background colour, always drawn
// opaque, covers it, so the raster has no alpha channel. Safe to call on any thread. Returns
// nothing when no usable layout is found, `output` is empty or larger than
// kMaxExportRenderSide per side, or memory runs out.
std::optional<QImage> renderSceneForExportAt(const Scene& scene, const ExportCanvas& canvas, QSize output,
                                             bool turnClockwise, QColor underlay = Qt::transparent);

// True when the scene names a background image (bytes or a path) that cannot
// be decoded, so that the rendering leaves it out.
bool exportBackgroundIsUnusable(const Scene& scene);
