#pragma once

#include "models/preset_item.h"
#include "models/shape_item.h"

#include <QSizeF>
#include <QString>
#include <optional>
#include <vector>

// Rules of the preset list: its order, folder labels and day numbers, the
// user-preset limit, and the marker layouts that applying a preset puts on a
// canvas of another size.
namespace preset_helpers {

// The most user presets the list holds; templates do not count.
inline constexpr int kMaxUserPresets = 100;
// Day number of names without one; they sort after every numbered day.
inline constexpr int kNoDayOrder = 999999;
inline const QString kNoFolder = QStringLiteral("Sem pasta");
inline const QString kFolderSeparator = QStringLiteral(" • ");

int countUserPresets(const std::vector<PresetItem>& presets);

// "<folder> • <name>", the full name of a user preset.
QString userPresetName(const QString& folder, const QString& name);

// Width-to-height ratio of the canvas the preset was recorded on (a side of
// 1 or less counts as unknown and takes the fallback, itself at least 1),
// clamped to 0.2..10.
double getPresetCanvasAspect(const PresetItem& preset, double fallbackWidth, double fallbackHeight);

// The number after a leading "Dia" and white space (any letter case) of the
// trimmed name; kNoDayOrder when there is none or it does not fit an int.
int extractPresetDayOrder(const QString& name);

// The folder a name files under for sorting: the text before the first "•";
// else the text before the first "-" when that starts with "Dia "; else a
// leading "Dia <digits>" (any letter case); else "Sem pasta". Trimmed.
QString extractPresetFolderLabel(const QString& name);

// Names compared lower-cased, with every run of digits counted by its value
// ("Cena 2" before "Cena 10"); other characters by their codes. Numbers equal
// in value but written with other leading zeros still differ, so the order is
// total. Negative, zero or positive.
int compareNamesNaturally(const QString& a, const QString& b);

// Order of the list: templates first; user presets by day number, then
// folder label, then full name; templates by name. Names and labels compare
// lower-cased by character codes. Negative, zero or positive.
int comparePresetItems(const PresetItem& a, const PresetItem& b);

// Sorts the list by comparePresetItems, keeping the order of equal records.
// Returns where the record that was at `follow` ended up (nothing when
// `follow` is not a position of the list).
std::optional<int> sortPresetsInMemory(std::vector<PresetItem>& presets, std::optional<int> follow = std::nullopt);

// A user preset's markers on a canvas of `target`: positions stretched along
// each axis from the recorded canvas (the target itself when unknown), sizes
// by the smaller factor and at least 4. Nothing when a stored marker cannot
// be read.
std::optional<std::vector<ShapeItem>> buildSavedPresetShapesForCanvas(const PresetItem& preset, QSizeF target);

// Stretches the visible markers' bounds to `target` less `padding` on each
// side: positions per axis, sizes by the smaller factor (at least 4). Hidden
// markers move with the others. Unchanged when nothing visible spans an area.
std::vector<ShapeItem> fitShapesByContentBoundsToTarget(const std::vector<ShapeItem>& shapes, QSizeF target,
                                                        double padding);

// Enlarges every marker by `factor` (at least 4) about its centre, then keeps
// it `marginX`/`marginY` inside the target where it fits.
std::vector<ShapeItem> boostOfficialTemplateShapesForCanvas(const std::vector<ShapeItem>& shapes, QSizeF target,
                                                            double marginX, double factor, double marginY);

// A template's markers as applying puts them on a canvas of `target`:
// rebuilt from its name for that canvas, stretched to its edges (all but the
// thirds layout, whose markers stay on the crossings of the thirds lines) and
// enlarged by the layout's factor.
std::vector<ShapeItem> buildOfficialTemplateAppliedShapes(const PresetItem& preset, QSizeF target);

} // namespace preset_helpers
