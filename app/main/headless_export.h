#pragma once

#include "core/scene.h"
#include "painters/scene_export_renderer.h"
#include "services/export_service.h"

#include <QString>
#include <QStringList>
#include <optional>

// Options of `Quellbrix --export PROJECT OUTPUT [...]`.
struct HeadlessExportOptions {
    QString projectPath;
    QString outputPath;
    ExportFormat format = ExportFormat::png; // from the output's extension
    ExportSize size = ExportSize::original;
    double scale = 1.0;
    // Forced by --landscape / --portrait; by default the canvas's own.
    std::optional<bool> landscape;
    int jpegQuality = 90;
    PdfPageSize page = PdfPageSize::image; // --page, PDF only
    std::optional<double> canvasWidth;
    std::optional<double> canvasHeight;
    double devicePixelRatio = 1.0;
};

// Parses the arguments that follow "--export". Returns the options, or
// nothing with `error` set to what is wrong.
std::optional<HeadlessExportOptions> parseHeadlessExportArgs(const QStringList& args, QString& error);

// What an export of a project renders.
struct HeadlessExportJob {
    Scene scene;         // as the import rules read it
    ExportCanvas canvas; // --canvas, else the project's usable canvas, else 1280x720
    ExportOptions options;
};

// Decodes project bytes with the import rules (a NUL byte makes them
// invalid) and works out the canvas and the export options, as
// runHeadlessExport does once it has read the file. Nothing, with `error`
// set, for an invalid project or a canvas that cannot be rendered;
// `warnings` as for runHeadlessExport.
std::optional<HeadlessExportJob> prepareHeadlessExport(const QByteArray& projectBytes,
                                                       const HeadlessExportOptions& options, QString& error,
                                                       QStringList& warnings);

// Reads the project (at most 64 MiB, in chunks; a NUL byte makes it
// invalid), renders and writes the export through the export service.
// Returns 0 on success, 1 with `error` naming the cause for an unreadable or
// invalid project, a scene that cannot be rendered or encoded, or an output
// that cannot be written (an existing output that is not a regular file is
// refused). The output is written as it is encoded, to a temporary file that
// takes the output's name only once it is complete, so the output is whole or
// absent whenever the process ends. `warnings` receives what went wrong
// without stopping the export (a background image that cannot be used and
// was left out).
int runHeadlessExport(const HeadlessExportOptions& options, QString& error, QStringList& warnings);
