#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Options of `Quellbrix --export PROJECT OUTPUT [...]`.
struct HeadlessExportOptions {
    QString projectPath;
    QString outputPath;
    QString format; // "png", "jpeg" or "pdf", from the output's extension
    QString sizeLabel = QStringLiteral("Original");
    double scale = 1.0;
    bool landscape = true;
    int jpegQuality = 90;
    std::optional<double> canvasWidth;
    std::optional<double> canvasHeight;
    double devicePixelRatio = 1.0;
};

// Parses the arguments that follow "--export". Returns the options, or
// nothing with `error` set to what is wrong.
std::optional<HeadlessExportOptions> parseHeadlessExportArgs(const QStringList& args, QString& error);

// Renders and writes the export. Returns 0 on success, 1 with `error` naming
// the cause for an unreadable or invalid project, a scene that cannot be
// rendered, or an unwritable output. The output is written whole or not at all.
int runHeadlessExport(const HeadlessExportOptions& options, QString& error);
