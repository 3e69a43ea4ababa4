#pragma once

#include "core/result.h"
#include "core/scene.h"
#include "painters/scene_export_renderer.h"

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>
#include <optional>
#include <vector>

// The kinds of file an export writes.
enum class ExportFormat { png, jpeg, pdf };

// The rows of the export size menu, in menu order.
enum class ExportSize { original, mobile, mobileHd, tablet, notebook, desktop, tv4k };

// What the user chose for one export.
struct ExportOptions {
    ExportFormat format = ExportFormat::png;
    ExportSize size = ExportSize::original;
    bool landscape = true;
    double scale = 1.0;   // 0.5..2.0 in the dialog and on the command line
    int jpegQuality = 90; // 10..100, JPEG only
};

// An exported file in memory.
struct ExportedFile {
    QByteArray bytes;
    QSize pixelSize; // of the image, or of the image on the PDF page
};

// The one export pipeline behind the export dialog and `--export`: the scene
// is drawn straight at the output size (markers as vectors, the background
// image sampled once from its own pixels) and encoded as PNG, JPEG or a
// one-page PDF of the same raster. The output size is the canvas rendering's
// pixel size (canvas size times the clamped device pixel ratio) taken through
// exportTargetSize, so the dialog's size texts describe the file exactly.
namespace export_service {

// Every size row, in menu order.
const std::vector<ExportSize>& sizes();
// The menu label of a row ("Original", "Mobile (360w)", ...).
QString sizeLabel(ExportSize size);
// The row of a label, nothing for an unknown label.
std::optional<ExportSize> sizeFromLabel(const QString& label);
// The row's target width, nothing for "Original".
std::optional<int> sizeTargetWidth(ExportSize size);

// The extension a file of the format gets: "png", "jpg" or "pdf".
QString formatExtension(ExportFormat format);
// The format's name in capitals: "PNG", "JPEG" or "PDF".
QString formatName(ExportFormat format);

// The output's pixel size for a canvas rendering of `source` pixels.
std::optional<QSize> outputPixelSize(QSize source, ExportSize size, double scale, bool landscape);
// The same for the rendering `canvas` gives; nothing when it has no usable size.
std::optional<QSize> outputPixelSize(const ExportCanvas& canvas, const ExportOptions& options);

// "W x H px" of outputPixelSize, or "—" without a source or a usable size.
QString sizeText(std::optional<QSize> source, ExportSize size, double scale, bool landscape);

// The file's bytes, or why there are none (a canvas without a usable size,
// a raster too large for memory, an encoder failure). Never throws; safe to
// call on any thread with its own copies of the inputs.
Result<ExportedFile> exportScene(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options);

// exportScene, then writes the bytes whole to `path` (see writeWholeFile),
// flushed to the disk. The error names the step that failed.
Result<ExportedFile> exportSceneToFile(const Scene& scene, const ExportCanvas& canvas,
                                       const ExportOptions& options, const QString& path);

// exportSceneToFile on a background worker, over its own copies.
QFuture<Result<ExportedFile>> exportSceneToFileInBackground(Scene scene, ExportCanvas canvas,
                                                            ExportOptions options, QString path);

} // namespace export_service
