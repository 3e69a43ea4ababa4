#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

// One entry of the export size menu: a label and an optional target width.
struct ExportSizePreset {
    QString label;
    std::optional<int> targetWidth; // none for "Original"
};

// The export size table, in menu order.
const std::vector<ExportSizePreset>& exportSizePresets();

// The target width of a label; nothing for "Original" or an unknown label.
std::optional<int> exportPresetWidth(const QString& label);
// True when the label is one of exportSizePresets().
bool isExportSizeLabel(const QString& label);

// Rounds to the nearest integer, halves away from zero.
double roundHalfAwayFromZero(double value);

// The size with each dimension raised to at least 1.
QSizeF resolveExportCanvasSizeLikeScreenshot(QSizeF size);

// The size text shown in the export dialog for a label ("1920 x 1080 px"), or
// "—" without decodable source bytes or for non-finite results.
QString computeDimsForPreset(bool landscape, const std::optional<QByteArray>& sourcePng, const QString& label,
                             const std::vector<ExportSizePreset>& presets, double scale);
