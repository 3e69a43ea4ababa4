#pragma once

#include "core/result.h"
#include "core/scene.h"
#include "models/preset_item.h"

#include <QByteArray>
#include <QDateTime>
#include <QSizeF>
#include <QString>

// A preset written as a project file (.qbr), so that it can be opened on
// another machine.
namespace preset_qbr_export {

// The scene a preset holds: its colour, grid settings, background (bytes
// from its Base64 text or its file) and markers in its recorded canvas's
// coordinates; a template's markers rebuilt for `canvas`. A failure names the
// marker that cannot be read.
Result<Scene> presetScene(const PresetItem& preset, QSizeF canvas);

// The canvas size the file records: the preset's own when known (both sides
// above 1), else `fallback`.
QSizeF presetCanvasSize(const PresetItem& preset, QSizeF fallback);

// The preset's own name without its folder ("Cena 1" for "Dia 1 • Cena 1").
QString presetShortName(const PresetItem& preset);

// A file name for the preset: its full name with the characters that file
// names may not hold replaced by "_", and ".qbr" appended.
QString suggestedFileName(const PresetItem& preset);

// The whole project file for the preset, as the project-file writer lays it
// out, recorded at `localTime`.
Result<QByteArray> presetQbrDocument(const PresetItem& preset, QSizeF fallbackCanvas, const QDateTime& localTime);

} // namespace preset_qbr_export
