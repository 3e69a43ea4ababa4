/*
 * Builds the content of the presets menu as folder names and positions in the preset list, not
 * copies of the records. buildSortedMenuData filters through buildPresetMenuFilterData first, then
 * sorts the three resulting lists by keys read from names and folders. The positions hold only for
 * the list they were built from, so the data must be built again once that list is reordered or
 * changed.
 */
#include "features/presets/preset_menu_filter_helper.h"

#include "features/presets/preset_helpers.h"
#include "features/presets/preset_menu_summary_helper.h"

#include <QRegularExpression>
#include <algorithm>

namespace preset_menu_filter {

namespace {

int compareText(const QString& a, const QString& b)
{
    const int result = QString::compare(a, b, Qt::CaseSensitive);
    return result < 0 ? -1 : (result > 0 ? 1 : 0);
}

// Folders without a day share 999999, so they follow the numbered ones and leave their order to
// the names.
int compareFolders(const QString& a, const QString& b)
{
    const int dayA = extractDayOrder(a);
    const int dayB = extractDayOrder(b);
    if (dayA != dayB)
        return dayA < dayB ? -1 : 1;
    return preset_helpers::compareNamesNaturally(a, b);
}

} // namespace

PresetMenuFilterData buildPresetMenuFilterData(const std::vector<PresetItem>& presets,
                                               const std::optional<QString>& selectedFolder)
{
    PresetMenuFilterData data;
    std::vector<int> users;
    for (int i = 0; i < int(presets.size()); ++i) {
        if (presets[size_t(i)].isTemplate)
            data.templateIndexes.push_back(i);
        else
            users.push_back(i);
    }
    for (int i : users) {
        const QString folder = preset_menu_summary::getPresetFolderName(presets[size_t(i)]);
        // A preset without a folder adds no entry here but stays in `users`, so it still shows
        // under kAllFolders.
        if (folder != preset_menu_summary::kNoFolder && !data.folders.contains(folder))
            data.folders << folder;
    }
    data.folders.sort(Qt::CaseSensitive);
    data.selectedFolder = selectedFolder.value_or(kAllFolders);
    if (data.selectedFolder == kAllFolders) {
        data.userIndexes = users;
    } else {
        for (int i : users)
            if (preset_menu_summary::getPresetFolderName(presets[size_t(i)]) == data.selectedFolder)
                data.userIndexes.push_back(i);
    }
    return data;
}

int extractDayOrder(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^Dia\\s+(\\d+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch())
        return 999999;
    bool ok = false;
    const int day = match.captured(1).toInt(&ok);
    return ok ? day : 999999;
}

QString colorKey(const QString& name)
{
    const QString lower = name.toLower();
    // Tested before plain green, whose word it also contains; the other way round it would land in
    // b_green. The letter in front of each key carries the order, since keys are compared as text.
    if (lower.contains(QStringLiteral("chroma green")))
        return QStringLiteral("a_chroma");
    if (lower.contains(QStringLiteral("green")))
        return QStringLiteral("b_green");
    if (lower.contains(QStringLiteral("orange")))
        return QStringLiteral("c_orange");
    if (lower.contains(QStringLiteral("purple")))
        return QStringLiteral("d_purple");
    return QStringLiteral("z_other");
}

int templateOrder(const QString& name)
{
    // The name is lowered, so the phrases looked for must be in lower case too, or they would not
    // match.
    const QString lower = name.toLower();
    if (lower.contains(QStringLiteral("bordas + centro")))
        return 0;
    if (lower.contains(QStringLiteral("básico (5 pontos)")))
        return 1;
    if (lower.contains(QStringLiteral("regra dos terços")))
        return 2;
    return 999;
}

PresetMenuFilterData buildSortedMenuData(const std::vector<PresetItem>& presets,
                                         const std::optional<QString>& selectedFolder)
{
    PresetMenuFilterData data = buildPresetMenuFilterData(presets, selectedFolder);
    // `folders` is gathered from all user presets whatever the selection, so it shows whether the
    // selected one still exists. A second build is needed because userIndexes was already filtered
    // by the old selection. The no-folder label is kept out of `folders`, so selecting it falls
    // back as well.
    if (data.selectedFolder != kAllFolders && !data.folders.contains(data.selectedFolder))
        data = buildPresetMenuFilterData(presets, std::nullopt);

    const auto name = [&](int i) -> const QString& { return presets[size_t(i)].name; };
    std::stable_sort(data.templateIndexes.begin(), data.templateIndexes.end(), [&](int a, int b) {
        // Colour outranks layout: a Green template of layout rank 2 comes before an Orange one of
        // rank 0.
        const int byColor = compareText(colorKey(name(a)), colorKey(name(b)));
        if (byColor != 0)
            return byColor < 0;
        const int orderA = templateOrder(name(a));
        const int orderB = templateOrder(name(b));
        if (orderA != orderB)
            return orderA < orderB;
        return preset_helpers::compareNamesNaturally(name(a), name(b)) < 0;
    });
    std::stable_sort(data.folders.begin(), data.folders.end(),
                     [](const QString& a, const QString& b) { return compareFolders(a, b) < 0; });
    std::stable_sort(data.userIndexes.begin(), data.userIndexes.end(), [&](int a, int b) {
        // Only the folder's day counts here, not its label, so presets from two folders of the
        // same day mix and are ordered by full name.
        const int dayA = extractDayOrder(preset_menu_summary::getPresetFolderName(presets[size_t(a)]));
        const int dayB = extractDayOrder(preset_menu_summary::getPresetFolderName(presets[size_t(b)]));
        if (dayA != dayB)
            return dayA < dayB;
        return preset_helpers::compareNamesNaturally(name(a), name(b)) < 0;
    });
    return data;
}

} // namespace preset_menu_filter
