#pragma once

#include "models/preset_item.h"

#include <QString>
#include <vector>

// What the presets menu says about a preset: its folder and the lines of
// its summary.
namespace preset_menu_summary {

inline const QString kNoFolder = QStringLiteral("Sem pasta");

// The folder the menu files a preset under: only trimmed names that begin
// with "Dia " have one — the text before the first "•", else before the
// first "-", else the first two space-separated pieces. Otherwise "Sem pasta".
QString getPresetFolderName(const PresetItem& preset);

struct SummaryLine {
    QString label;
    QString value;
    bool operator==(const SummaryLine&) const = default;
};

SummaryLine buildPresetSummaryLine(const QString& label, const QString& value);

// Stored marker objects whose "isLocked" (or "isHidden") is true.
int countLockedShapesInPreset(const PresetItem& preset);
int countHiddenShapesInPreset(const PresetItem& preset);

// The six lines of the preview: Grid, Snap, GridSize (whole pixels),
// Formas, Bloqueadas, Ocultas, from the stored record.
std::vector<SummaryLine> buildPresetSummary(const PresetItem& preset);

// "ON" or "OFF".
QString onOff(bool on);
// "N formas" (the stored markers), "1 forma" for one.
QString shapeCountText(const PresetItem& preset);
// "N formas • Grid ON • Snap OFF", the line under a template card.
QString templateCardLine(const PresetItem& preset);

} // namespace preset_menu_summary
