/*
 * Checks how presets are grouped into day folders for the menu, and how one preset is summed up in
 * short texts. The filter functions answer with indexes into the caller's list, so the tests turn
 * these back into names with namesAt() and compare the names in order. That works only while the
 * list stays as it was when it was filtered. User presets are built here with just a name, from
 * which the folder is read, and official templates come from official_templates::buildAll().
 */
#include "features/presets/official_templates.h"
#include "features/presets/preset_menu_filter_helper.h"
#include "features/presets/preset_menu_summary_helper.h"

#include <gtest/gtest.h>

namespace {

PresetItem user(const QString& name)
{
    PresetItem p;
    p.name = name;
    return p;
}

// The indexes must come from a filter call on this same list, because operator[] does no range
// check.
QStringList namesAt(const std::vector<PresetItem>& presets, const std::vector<int>& indexes)
{
    QStringList out;
    for (int i : indexes)
        out << presets[size_t(i)].name;
    return out;
}

TEST(PresetMenuFolders, FolderNameOnlyForNamesStartingWithDia)
{
    struct Case {
        const char* name;
        const char* folder;
    };
    // Leading spaces are dropped and text after the number is ignored, but "Dia" must be written
    // in exactly this case and be followed by a number. The other names here land in "Sem pasta".
    const Case cases[] = {
        {"Dia 2 • Cena 1", "Dia 2"},  {"  Dia 3 - Cena", "Dia 3"},       {"Dia 3 extra", "Dia 3"},
        {"DIA 7 extra", "Sem pasta"}, {"Estúdio • Cena 1", "Sem pasta"}, {"Dia", "Sem pasta"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(preset_menu_summary::getPresetFolderName(user(QString::fromUtf8(c.name))),
                  QString::fromUtf8(c.folder))
            << c.name;
}

TEST(PresetMenuFolders, ChipsAndRowByDayWithUnnumberedLast)
{
    // Compared as text, "Dia 10" would come before "Dia 2", so the order expected below shows that
    // days compare by number. The three user presets take indexes 0 to 2 and the templates follow
    // from 3.
    std::vector<PresetItem> list{user(QStringLiteral("Estúdio • Cena 1")), user(QStringLiteral("Dia 10 • Cena 1")),
                                 user(QStringLiteral("Dia 2 • Cena 1"))};
    for (PresetItem& t : official_templates::buildAll(QSizeF(800, 600)))
        list.push_back(t);

    const auto all = preset_menu_filter::buildSortedMenuData(list, std::nullopt);
    EXPECT_EQ(all.selectedFolder, QStringLiteral("Todos"));
    EXPECT_EQ(all.folders, (QStringList{QStringLiteral("Dia 2"), QStringLiteral("Dia 10")}));
    EXPECT_EQ(namesAt(list, all.userIndexes),
              (QStringList{QStringLiteral("Dia 2 • Cena 1"), QStringLiteral("Dia 10 • Cena 1"),
                           QStringLiteral("Estúdio • Cena 1")}));

    const auto day10 = preset_menu_filter::buildSortedMenuData(list, QStringLiteral("Dia 10"));
    EXPECT_EQ(namesAt(list, day10.userIndexes), QStringList{QStringLiteral("Dia 10 • Cena 1")});

    // A folder that no preset has any more falls back to everything.
    const auto gone = preset_menu_filter::buildSortedMenuData(list, QStringLiteral("Dia 5"));
    EXPECT_EQ(gone.selectedFolder, QStringLiteral("Todos"));
    EXPECT_EQ(gone.userIndexes.size(), 3u);
    // The unsorted filter keeps list order and keeps an unknown selection.
    const auto raw = preset_menu_filter::buildPresetMenuFilterData(list, QStringLiteral("Dia 5"));
    EXPECT_TRUE(raw.userIndexes.empty());
    // Fifteen is five colours times three layouts.
    EXPECT_EQ(raw.templateIndexes.size(), 15u);
    EXPECT_EQ(raw.templateIndexes.front(), 3);
}

TEST(PresetMenuFolders, CarouselOrderIsByColourGroupThenLayout)
{
    const auto list = official_templates::buildAll(QSizeF(800, 600));
    const auto data = preset_menu_filter::buildSortedMenuData(list, std::nullopt);
    // Colour is the outer loop, so the three layouts of one colour stay together before the next
    // colour begins.
    QStringList expected;
    for (const char* colour : {"Chroma Green", "Green", "Orange", "Purple", "Blue"})
        for (const char* layout :
             {"Bordas + centro (9 pontos)", "Básico (5 pontos)", "Regra dos terços (4 pontos)"})
            expected << QStringLiteral("TEMPLATE • ") + QString::fromUtf8(colour) + QStringLiteral(" • ") +
                            QString::fromUtf8(layout);
    EXPECT_EQ(namesAt(list, data.templateIndexes), expected);
}

TEST(PresetMenuSummary, SixLinesFromTheStoredRecord)
{
    PresetItem p;
    p.showGrid = true;
    p.gridSize = 16.5;
    // All four entries count as shapes, even the empty array. Only the first counts as hidden,
    // because the number 1 in isHidden is not taken for true. The grid size 16.5 is shown rounded,
    // as 17px.
    p.shapesJson = {Json{{"isLocked", true}, {"isHidden", true}}, Json{{"isLocked", true}}, Json{{"isHidden", 1}},
                    Json::array()};
    using Line = preset_menu_summary::SummaryLine;
    const std::vector<Line> expected{{"Grid", "ON"},  {"Snap", "OFF"},     {"GridSize", "17px"},
                                     {"Formas", "4"}, {"Bloqueadas", "2"}, {"Ocultas", "1"}};
    EXPECT_EQ(preset_menu_summary::buildPresetSummary(p), expected);
    EXPECT_EQ(preset_menu_summary::templateCardLine(p), QStringLiteral("4 formas • Grid ON • Snap OFF"));
    EXPECT_EQ(preset_menu_summary::shapeCountText(PresetItem{}), QStringLiteral("0 formas"));
    // One is singular.
    p.shapesJson.resize(1);
    EXPECT_EQ(preset_menu_summary::shapeCountText(p), QStringLiteral("1 forma"));
    EXPECT_EQ(preset_menu_summary::templateCardLine(p), QStringLiteral("1 forma • Grid ON • Snap OFF"));
    p.shapesJson.resize(2);
    EXPECT_EQ(preset_menu_summary::shapeCountText(p), QStringLiteral("2 formas"));
}

TEST(PresetMenuFolders, NamesWithNumbersInNaturalOrder)
{
    // Digits inside a name compare by value, so "Cena 2" comes before "Cena 10". The same holds
    // for the presets without a day, where "Take 3" comes before "Take 12".
    std::vector<PresetItem> list{user(QStringLiteral("Dia 1 • Cena 10")), user(QStringLiteral("Dia 1 • Cena 2")),
                                 user(QStringLiteral("Estúdio • Take 12")), user(QStringLiteral("Dia 1 • Cena 1")),
                                 user(QStringLiteral("Estúdio • Take 3"))};
    const auto data = preset_menu_filter::buildSortedMenuData(list, std::nullopt);
    EXPECT_EQ(namesAt(list, data.userIndexes),
              (QStringList{QStringLiteral("Dia 1 • Cena 1"), QStringLiteral("Dia 1 • Cena 2"),
                           QStringLiteral("Dia 1 • Cena 10"), QStringLiteral("Estúdio • Take 3"),
                           QStringLiteral("Estúdio • Take 12")}));
}

} // namespace
