#pragma once

#include "core/result.h"
#include "core/scene.h"
#include "painters/scene_export_renderer.h"
#include "services/pdf_writer.h"
#include "services/png_encoder.h"

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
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
    double scale = 1.0;                    // 0.5..2.0 in the dialog and on the command line
    int jpegQuality = 90;                  // 10..100, JPEG only
    PdfPageSize page = PdfPageSize::image; // PDF only
};

// An exported file.
struct ExportedFile {
    qint64 byteCount = 0;
    QSize pixelSize;                // of the image, or of the image on the PDF page
    bool backgroundLeftOut = false; // the scene's background image could not be decoded
};

// Progress and cancellation of a running export, shared between the thread
// that runs it and the one that watches it.
struct ExportControl {
    // Bands drawn so far and in all, once known: for a PNG or PDF the
    // palette's pass (every band while the picture fits a palette; it stops
    // at the first band that does not) and then the file's.
    std::atomic<int> bandsDone{0};
    std::atomic<int> bandsTotal{0};
    // Set by the watcher: the export stops after the band it is writing and
    // leaves no file.
    std::atomic<bool> cancelled{false};
};

// The one export pipeline behind the export dialog and `--export`: the scene
// is drawn straight at the output size (markers as vectors, the background
// image decoded once at the size it is drawn) in horizontal bands, each band
// encoded as soon as it is drawn while the next ones are being drawn on the
// other cores, and the file is written as it grows: PNG (palette when the
// picture holds at most 256 colours), JPEG, or a one-page PDF embedding the
// same PNG stream. The output size is the canvas rendering's pixel size
// (canvas size times the clamped device pixel ratio) taken through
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

// The export handed to `sink` as it grows, or why it stopped (a canvas
// without a usable size, memory running out, an encoder failure, a sink that
// refused bytes, a cancelled export). Never throws; safe to call on any
// thread with its own copies of the inputs.
Result<ExportedFile> exportSceneTo(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options,
                                   const ByteSink& sink, ExportControl* control = nullptr);

// exportSceneTo in memory.
Result<QByteArray> exportSceneBytes(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options);

// exportSceneTo into `path`, atomically (AtomicFileWriter): the file appears
// whole, flushed to the disk, or not at all; an existing file is only
// replaced by a complete one. The error names the step that failed.
Result<ExportedFile> exportSceneToFile(const Scene& scene, const ExportCanvas& canvas,
                                       const ExportOptions& options, const QString& path,
                                       ExportControl* control = nullptr);

// exportSceneToFile on a background worker, over its own copies; `control`
// (optional) is kept alive by the worker.
QFuture<Result<ExportedFile>> exportSceneToFileInBackground(Scene scene, ExportCanvas canvas,
                                                            ExportOptions options, QString path,
                                                            std::shared_ptr<ExportControl> control = {});

// The text under the PDF page choice: the printed size of a pixel of the
// export on that page ("1 px = 0,12 mm"); "—" without a usable size.
QString pageScaleText(std::optional<QSize> output, PdfPageSize page, bool landscape);

// The page choices, in menu order, and their labels ("Tamanho da imagem",
// "A4", "Carta").
const std::vector<PdfPageSize>& pages();
QString pageLabel(PdfPageSize page);

} // namespace export_service
