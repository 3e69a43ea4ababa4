#pragma once

#include "models/preset_item.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// Which presets the presets menu shows, grouped and in which order.
namespace preset_menu_filter {

inline const QString kAllFolders = QStringLiteral("Todos");

struct PresetMenuFilterData {
    std::vector<int> templateIndexes; // every template's list position, in list order
    QStringList folders;              // distinct folders of the user presets, no "Sem pasta"
    QString selectedFolder;           // "Todos" when none is selected
    std::vector<int> userIndexes;     // the user presets shown, in list order
};

// Splits the list into templates and user presets; keeps the user presets of
// `selectedFolder` only (all of them when it is absent or "Todos").
PresetMenuFilterData buildPresetMenuFilterData(const std::vector<PresetItem>& presets,
                                               const std::optional<QString>& selectedFolder);

// The trimmed text's number after a leading "Dia" and white space (any
// letter case); 999999 when there is none or it does not fit.
int extractDayOrder(const QString& text);

// Colour group of a template name: Chroma Green, Green, Orange, Purple, then
// the rest (Blue among them).
QString colorKey(const QString& name);
// Layout rank of a template name: Bordas + centro, Básico, Regra dos terços.
int templateOrder(const QString& name);

// The menu as shown: the filter data with templates by colour group, layout
// and name; folders by day number and name; user presets by their folder's
// day number and full name. A selected folder that no preset has any more
// falls back to "Todos".
PresetMenuFilterData buildSortedMenuData(const std::vector<PresetItem>& presets,
                                         const std::optional<QString>& selectedFolder);

} // namespace preset_menu_filter
