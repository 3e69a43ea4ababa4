#pragma once

#include "core/scene.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

class StreamedBackground;

// Largest canvas rendering (canvas size times the device pixel ratio) the
// export accepts.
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

// The pixel size of the canvas rendering: the layout size times the clamped
// device pixel ratio, each side rounded half away from zero. Nothing when
// there is no usable layout or the raster would exceed the limits above.
// The export's sizes are derived from it.
std::optional<QSize> exportRenderPixelSize(const ExportCanvas& canvas);

// The scene prepared for drawing at one output size, band by band: the
// background colour, the background image (turned as the editor canvas turns
// it) and every visible marker, drawn as vectors at their final size and
// place by scene_painter::paintScene, without grid or selection (each band
// leaves out the markers that cannot reach it). The picture is the
// layout stretched to `output`, after a quarter turn clockwise when
// `turnClockwise` (then `output` is the turned size). A band of rows gives
// the pixels those rows have when the whole picture is drawn at once (see
// below for the few that round differently).
//
// The background image is decoded once. When its whole raster takes at most
// 16 MiB it is decoded whole (and reduced once, as scene_painter would reduce
// it), so the picture is the one paintScene draws on one raster of the output
// size; drawn band by band under a translation, a few pixels where an image
// is sampled or the picture is turned round differently (a few levels). A
// larger image is decoded straight at the size it is drawn (JPEG reduces
// while decoding; other formats are reduced once after decoding), which
// keeps a large photo within the picture's memory but samples it from other
// pixels: the picture then differs from paintScene's by a few levels where
// the photo shows.
//
// A larger PNG or JPEG that covers the whole picture unturned and is reduced
// on both axes is not held at all: its rows are read and reduced (area
// filter, ReducedRowReader) as the bands ask for them, keeping only the rows
// of the bands in flight, so that a photo of any size costs a few bands of
// memory. Those rows are the output's pixels one for one (the reduction is
// the only sampling); they differ from the decode above by up to a few levels
// (a plain area mean instead of Qt's reducing decoders and bilinear pass).
// Safe to use from several threads at once once prepared.
class SceneBandRenderer {
public:
    // Nothing when no usable layout is found or `output` is empty or has a
    // side above kMaxExportRenderSide.
    static std::optional<SceneBandRenderer> prepare(const Scene& scene, const ExportCanvas& canvas, QSize output,
                                                    bool turnClockwise);

    QSize outputSize() const { return m_output; }
    // True when the scene names a background image that could not be decoded
    // and is left out.
    bool backgroundLeftOut() const { return m_backgroundLeftOut; }

    // Draws rows top .. top + band.height() - 1 of the picture into `band`
    // (Format_RGB32, as wide as the output). Returns false when the painter
    // cannot work on it.
    bool render(QImage& band, int top) const;

    // How many markers each band of `bandRows` rows draws (the last band
    // may be shorter).
    std::vector<int> markersPerBand(int bandRows) const;

    // Whether the background is read row by row as the bands are drawn (see
    // above), and whether reading it failed part way (render then fails).
    bool backgroundStreamed() const { return m_streamed != nullptr; }
    bool backgroundFailed() const;
    // The rows above the lowest band asked for that a band drawn out of order
    // may still ask for (the bands in flight at once); rows older than that
    // are let go, and asking for one again reads the picture anew.
    void keepBackgroundRows(int rows) const;

private:
    SceneBandRenderer() = default;

    Scene m_scene;
    QSizeF m_layout;
    std::optional<QSizeF> m_reference;
    QSize m_output;
    QTransform m_transform; // layout to output pixels
    QImage m_background;
    std::shared_ptr<StreamedBackground> m_streamed;
    bool m_backgroundLeftOut = false;
};

// The scene drawn as the export draws it, scaled down (never up) to fit
// `box` and in the canvas's own orientation: the export dialog's preview.
// Nothing when the canvas has no usable size or memory runs out.
std::optional<QImage> renderScenePreview(const Scene& scene, const ExportCanvas& canvas, QSize box);
