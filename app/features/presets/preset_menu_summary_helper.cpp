/*
 * Turns a stored preset into the short texts the presets menu shows. The folder comes purely from
 * parsing the preset's name, while the counts and the ON/OFF lines are read from the record on
 * each call, so nothing here is cached or changed. The summary and the card line share the same
 * small formatters, which keeps their wording alike.
 */
#include "features/presets/preset_menu_summary_helper.h"

#include <QStringList>
#include <cmath>

namespace preset_menu_summary {

namespace {

// Counts only a real JSON `true`: an entry that is no object, a missing key, or a value such as 1
// or "true" adds nothing and raises no error.
int countFlag(const PresetItem& preset, const char* key)
{
    int count = 0;
    for (const Json& shape : preset.shapesJson) {
        if (!shape.is_object())
            continue;
        const auto it = shape.find(key);
        if (it != shape.end() && it->is_boolean() && it->get<bool>())
            ++count;
    }
    return count;
}

} // namespace

QString getPresetFolderName(const PresetItem& preset)
{
    const QString name = preset.name.trimmed();
    if (!name.startsWith(QStringLiteral("Dia ")))
        return kNoFolder;
    // The bullet is tried before the dash, so "Dia 1 • Cena-2" gives "Dia 1" and not "Dia 1 •
    // Cena".
    const qsizetype bullet = name.indexOf(QChar(0x2022));
    if (bullet >= 0)
        return name.left(bullet).trimmed();
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash >= 0)
        return name.left(dash).trimmed();
    // With no separator, "Dia 2 Cena 1" is filed under "Dia 2".
    const QStringList pieces = name.split(QLatin1Char(' '));
    if (pieces.size() >= 2)
        return pieces[0] + QLatin1Char(' ') + pieces[1];
    return kNoFolder;
}

SummaryLine buildPresetSummaryLine(const QString& label, const QString& value)
{
    return {label, value};
}

int countLockedShapesInPreset(const PresetItem& preset)
{
    return countFlag(preset, "isLocked");
}

int countHiddenShapesInPreset(const PresetItem& preset)
{
    return countFlag(preset, "isHidden");
}

QString onOff(bool on)
{
    return on ? QStringLiteral("ON") : QStringLiteral("OFF");
}

std::vector<SummaryLine> buildPresetSummary(const PresetItem& preset)
{
    // Halves round away from zero, so 12.5 is shown as "13px"; the cast to qint64 then keeps
    // decimals out of the text.
    const double rounded = std::round(preset.gridSize);
    return {
        buildPresetSummaryLine(QStringLiteral("Grid"), onOff(preset.showGrid)),
        buildPresetSummaryLine(QStringLiteral("Snap"), onOff(preset.snapToGrid)),
        buildPresetSummaryLine(QStringLiteral("GridSize"),
                               QString::number(qint64(rounded)) + QStringLiteral("px")),
        buildPresetSummaryLine(QStringLiteral("Formas"), QString::number(preset.shapesJson.size())),
        buildPresetSummaryLine(QStringLiteral("Bloqueadas"), QString::number(countLockedShapesInPreset(preset))),
        buildPresetSummaryLine(QStringLiteral("Ocultas"), QString::number(countHiddenShapesInPreset(preset))),
    };
}

QString shapeCountText(const PresetItem& preset)
{
    const size_t count = preset.shapesJson.size();
    return QString::number(count) + (count == 1 ? QStringLiteral(" forma") : QStringLiteral(" formas"));
}

QString templateCardLine(const PresetItem& preset)
{
    return shapeCountText(preset) + QStringLiteral(" • Grid ") + onOff(preset.showGrid) +
           QStringLiteral(" • Snap ") + onOff(preset.snapToGrid);
}

} // namespace preset_menu_summary
