/*
 * Checks, through free functions in official_templates and preset_helpers, how built-in marker
 * layouts are generated, recognised by flag and name, rebuilt from a name, and applied to a
 * canvas, and how saved presets are rescaled, grouped and sorted. Small builders make in-memory
 * presets and shapes, so each test feeds values straight in and compares the returned shapes,
 * names or order. Geometry is compared within a tolerance, names and order exactly. The tests
 * share no mutable state and can run in any order.
 */
#include "features/presets/official_templates.h"
#include "features/presets/preset_helpers.h"

#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using official_templates::Layout;

// The position is the top left corner of the marker's square box, not its centre, so a marker at
// 640, 360 with size 60 has its centre at 670, 390. The defaults give a visible cross, which the
// scaling tests rely on for the content bounds.
ShapeItem marker(double x, double y, double size, ShapeType type = ShapeType::cross, bool hidden = false)
{
    ShapeItem s;
    s.type = type;
    s.position = {x, y};
    s.size = size;
    s.color = 0xFFFFFFFFu;
    s.isHidden = hidden;
    return s;
}

// The template flag stays at its default, so the preset counts as the user's own even when its
// name starts like a template's.
PresetItem user(const QString& name)
{
    PresetItem p;
    p.name = name;
    return p;
}

// Sets the flag as well as the name. The caller must still pass a name with the right prefix if
// the record is to be recognised as official.
PresetItem templateNamed(const QString& name)
{
    PresetItem p;
    p.name = name;
    p.isTemplate = true;
    return p;
}

// Reduces a list to its names, so that a whole order can be compared in one assertion and a
// failure prints both lists.
QStringList names(const std::vector<PresetItem>& presets)
{
    QStringList out;
    for (const PresetItem& p : presets)
        out << p.name;
    return out;
}

// The default tolerance of 0.005 matches expected values written with two decimals. The checks
// don't stop the test, so a wrong position still lets the size be reported, but a failure names
// the line in this helper and not the caller's.
void expectShape(const ShapeItem& shape, double x, double y, double size, double tolerance = 0.005)
{
    EXPECT_NEAR(shape.position.x(), x, tolerance);
    EXPECT_NEAR(shape.position.y(), y, tolerance);
    EXPECT_NEAR(shape.size, size, tolerance);
}

// ---- generation

TEST(OfficialTemplates, FifteenRecordsColourByColourChromaGreenFirst)
{
    const auto all = official_templates::buildAll(QSizeF(1280, 720));
    // Stops the test on a wrong count, since the fixed indexes below and the five-entry colour
    // table both depend on exactly 15 records.
    ASSERT_EQ(all.size(), 15u);
    EXPECT_EQ(all[0].name, QStringLiteral("TEMPLATE • Chroma Green • Básico (5 pontos)"));
    EXPECT_EQ(all[1].name, QStringLiteral("TEMPLATE • Chroma Green • Regra dos terços (4 pontos)"));
    EXPECT_EQ(all[2].name, QStringLiteral("TEMPLATE • Chroma Green • Bordas + centro (9 pontos)"));
    EXPECT_EQ(all[3].name, QStringLiteral("TEMPLATE • Green • Básico (5 pontos)"));
    EXPECT_EQ(all[14].name, QStringLiteral("TEMPLATE • Orange • Bordas + centro (9 pontos)"));
    const uint32_t colours[] = {0xFF00E676u, 0xFF4CAF50u, 0xFF2196F3u, 0xFFAB47BCu, 0xFFFFA726u};
    for (size_t i = 0; i < all.size(); ++i) {
        const PresetItem& p = all[i];
        // Records come in groups of three layouts per colour, so the integer division picks the
        // colour: records 0 to 2 use entry 0, and record 14 uses entry 4.
        EXPECT_EQ(p.backgroundColorValue, colours[i / 3]) << i;
        EXPECT_TRUE(p.isTemplate && p.showGrid && !p.snapToGrid);
        EXPECT_EQ(p.gridSize, 16.0);
        // The optional fields are joined by "or", so one that is set makes the check fail. A
        // generated template carries no canvas size, so it can't be rescaled from a recorded
        // canvas as a user preset is.
        EXPECT_FALSE(p.description || p.thumbnailB64 || p.canvasWidth || p.canvasHeight || p.backgroundImageB64 ||
                     p.backgroundImagePath);
        EXPECT_TRUE(official_templates::isOfficialTemplate(p));
        for (const Json& shape : p.shapesJson) {
            // The shapes are stored as JSON, so reading them back also proves that generated
            // markers can be decoded by the same reader.
            const ShapeItem s = ShapeItem::fromJson(shape);
            EXPECT_EQ(s.color, 0xFFFFFFFFu);
            EXPECT_FALSE(s.isHidden || s.isLocked || s.customName);
        }
    }
    // These counts must agree with the number of points written in the names checked above.
    EXPECT_EQ(all[0].shapesJson.size(), 5u);
    EXPECT_EQ(all[1].shapesJson.size(), 4u);
    EXPECT_EQ(all[2].shapesJson.size(), 9u);
}

// Generation uses fixed sizes here, a margin of 24, corners of 44 and a centre of 52, unlike the
// rebuild from a name. The right column starts at 1280 - 24 - 44 = 1212, the bottom row at 720 -
// 24 - 44 = 652, and the centre marker at (1280 - 52) / 2 = 614.
TEST(OfficialTemplates, BasicLayoutAtGenerationOn1280x720)
{
    const auto shapes = official_templates::generationShapes(Layout::basic, QSizeF(1280, 720));
    ASSERT_EQ(shapes.size(), 5u);
    expectShape(shapes[0], 24, 24, 44);
    expectShape(shapes[1], 1212, 24, 44);
    expectShape(shapes[2], 24, 652, 44);
    expectShape(shapes[3], 1212, 652, 44);
    expectShape(shapes[4], 614, 334, 52);
    EXPECT_EQ(shapes[4].type, ShapeType::filledCircleCross);
}

// Both conditions are needed: the first name is a real template name without the flag, the second
// has the flag but lower case letters. The last case shows that no space is required after the
// bullet.
TEST(OfficialTemplates, RecognisedOnlyByFlagAndExactPrefix)
{
    PresetItem userLookalike = user(QStringLiteral("TEMPLATE • Chroma Green • Básico (5 pontos)"));
    EXPECT_FALSE(official_templates::isOfficialTemplate(userLookalike));
    EXPECT_FALSE(official_templates::isOfficialTemplate(templateNamed(QStringLiteral("template • x"))));
    EXPECT_TRUE(official_templates::isOfficialTemplate(templateNamed(QStringLiteral("TEMPLATE •x"))));
}

TEST(OfficialTemplates, GenerationNeededAndReplacingKeepsUserPresetsBehind)
{
    const PresetItem lookalike = user(QStringLiteral("TEMPLATE • mine"));
    const std::vector<PresetItem> stored{user(QStringLiteral("Dia 1 • A")),
                                         templateNamed(QStringLiteral("TEMPLATE • old")), lookalike,
                                         user(QStringLiteral("Dia 0 • B"))};
    // A false first argument asks for generation even though a template is stored. With true, the
    // list decides: one recognised template is enough to skip it, while a lookalike without the
    // flag or an empty list is not.
    EXPECT_TRUE(official_templates::needsGeneration(false, stored));
    EXPECT_FALSE(official_templates::needsGeneration(true, stored));
    EXPECT_TRUE(official_templates::needsGeneration(true, {user(QStringLiteral("x")), lookalike}));
    EXPECT_TRUE(official_templates::needsGeneration(true, {}));

    const auto fresh = official_templates::buildAll(QSizeF(800, 600));
    const auto replaced = official_templates::replaceTemplates(stored, fresh);
    // The 15 fresh records replace the one old template among four stored presets, which leaves 15
    // + 3 = 18.
    ASSERT_EQ(replaced.size(), 18u);
    EXPECT_EQ(replaced[0].name, fresh[0].name);
    // The user presets follow in their stored order, unsorted: day 1 still comes before day 0. The
    // lookalike survives because it lacks the flag, so replacing never drops a user's preset on
    // its name alone.
    EXPECT_EQ(names({replaced.begin() + 15, replaced.end()}),
              (QStringList{QStringLiteral("Dia 1 • A"), QStringLiteral("TEMPLATE • mine"),
                           QStringLiteral("Dia 0 • B")}));
}

// ---- rebuild from the name

TEST(OfficialTemplates, RebuildSizesFollowTheShorterSide)
{
    struct Case {
        QSizeF canvas;
        double margin, corner, thirds, edges, centre;
    };
    // The expected sizes are shares of the shorter side: 0.004 for the margin, 0.055 for corners,
    // 0.062 for thirds, 0.045 for edges and 0.07 for the centre. For 1920 x 1080 the corner is
    // 1080 x 0.055 = 59.4. In the 10 x 10 case all five shares fall below their minimum, so the
    // minimums apply.
    const Case cases[] = {
        {{1920, 1080}, 4.32, 59.4, 66.96, 48.6, 75.6},
        {{800, 600}, 2.4, 33, 37.2, 27, 42},
        {{10, 10}, 2, 24, 30, 22, 34}, // floors; nothing is clamped into the canvas
    };
    for (const Case& c : cases) {
        const auto basic = official_templates::buildFromName(QStringLiteral("TEMPLATE • Blue • Básico"), c.canvas);
        ASSERT_EQ(basic.size(), 5u);
        expectShape(basic[0], c.margin, c.margin, c.corner);
        // The far corner is measured back from the canvas size, so the small case gives 10 - 2 -
        // 24 = -16 on both axes.
        expectShape(basic[3], c.canvas.width() - c.margin - c.corner, c.canvas.height() - c.margin - c.corner,
                    c.corner);
        expectShape(basic[4], (c.canvas.width() - c.centre) / 2, (c.canvas.height() - c.centre) / 2, c.centre);
        // The layout phrase is found in the middle of other text, and no template prefix is needed
        // for it.
        const auto thirds = official_templates::buildFromName(QStringLiteral("x Regra dos terços x"), c.canvas);
        ASSERT_EQ(thirds.size(), 4u);
        EXPECT_NEAR(thirds[0].size, c.thirds, 1e-9);
        const auto edges = official_templates::buildFromName(QStringLiteral("Bordas + centro"), c.canvas);
        ASSERT_EQ(edges.size(), 9u);
        EXPECT_NEAR(edges[5].size, c.edges, 1e-9);
        // Index 5 is the middle of the bottom edge. At 1920 x 1080 it starts at (1920 - 48.6) / 2
        // = 935.7 across and 1080 - 4.32 - 48.6 = 1027.08 down.
        expectShape(edges[5], (c.canvas.width() - c.edges) / 2, c.canvas.height() - c.margin - c.edges, c.edges);
    }
}

TEST(OfficialTemplates, ThirdsRebuiltFor1920x1080AreCentredOnTheCrossings)
{
    const auto shapes = official_templates::buildFromName(QStringLiteral("Regra dos terços"), QSizeF(1920, 1080));
    const QPointF centres[] = {{640, 360}, {1280, 360}, {640, 720}, {1280, 720}};
    for (int i = 0; i < 4; ++i) {
        // Half the size is added to turn the stored corner into a centre. The corner alone would
        // sit half a marker, 33.48 here, up and left of the crossing.
        EXPECT_NEAR(shapes[size_t(i)].position.x() + shapes[size_t(i)].size / 2, centres[i].x(), 1e-9);
        EXPECT_NEAR(shapes[size_t(i)].position.y() + shapes[size_t(i)].size / 2, centres[i].y(), 1e-9);
    }
}

// A template the user has renamed still yields a usable layout, because basic is the fallback. A
// zero or negative canvas side counts as 1, so the top right marker lands at 1 - 2 - 24 = -25, off
// the canvas.
TEST(OfficialTemplates, ANameWithoutALayoutPhraseRebuildsAsBasicAndDegenerateSizesAreRaised)
{
    EXPECT_EQ(official_templates::layoutFromName(QStringLiteral("TEMPLATE • renamed")), Layout::basic);
    const auto shapes = official_templates::buildFromName(QStringLiteral("?"), QSizeF(0, -5));
    ASSERT_EQ(shapes.size(), 5u);
    expectShape(shapes[1], 1 - 2 - 24, 2, 24);
}

// ---- applying

TEST(PresetApply, UserPresetsRescaleFromTheirRecordedCanvas)
{
    PresetItem p = user(QStringLiteral("Dia 1 • A"));
    p.canvasWidth = 1280;
    p.canvasHeight = 720;
    p.shapesJson = {marker(640, 360, 60).toJson()};
    struct Case {
        QSizeF target;
        double x, y, size;
    };
    // Each axis moves by its own factor while the size takes the smaller one. From 1280 x 720 to
    // 1920 x 720 the factors are 1.5 and 1, so x goes from 640 to 960, y stays at 360 and the size
    // stays at 60.
    for (const Case& c : {Case{{1920, 1080}, 960, 540, 90}, Case{{1920, 720}, 960, 360, 60}}) {
        const auto shapes = preset_helpers::buildSavedPresetShapesForCanvas(p, c.target);
        ASSERT_TRUE(shapes && shapes->size() == 1);
        expectShape(shapes->front(), c.x, c.y, c.size);
    }

    // Unknown canvas (absent or 1 and less): factor 1, sizes raised to 4.
    PresetItem unknown = user(QStringLiteral("x"));
    unknown.canvasWidth = 1;
    unknown.shapesJson = {marker(10, 20, 2).toJson(), marker(5, 5, 30, ShapeType::x, true).toJson()};
    const auto same = preset_helpers::buildSavedPresetShapesForCanvas(unknown, QSizeF(1000, 500));
    ASSERT_TRUE(same && same->size() == 2);
    expectShape((*same)[0], 10, 20, 4);
    expectShape((*same)[1], 5, 5, 30);
    EXPECT_TRUE((*same)[1].isHidden);
    EXPECT_EQ((*same)[1].type, ShapeType::x);

    PresetItem broken = user(QStringLiteral("x"));
    broken.shapesJson = {Json{{"x", 1}}};
    // A shape that has just an x can't be decoded, and the caller gets no result instead of a
    // shape filled with defaults.
    EXPECT_FALSE(preset_helpers::buildSavedPresetShapesForCanvas(broken, QSizeF(100, 100)));
}

TEST(PresetApply, TemplatesAreFittedAndEnlargedForTheTarget)
{
    const auto basic = preset_helpers::buildOfficialTemplateAppliedShapes(
        templateNamed(QStringLiteral("TEMPLATE • Chroma Green • Básico (5 pontos)")), QSizeF(1920, 1080));
    ASSERT_EQ(basic.size(), 5u);
    expectShape(basic[0], 3, 5, 113.37);
    expectShape(basic[1], 1920 - 116.37, 5, 113.37);
    expectShape(basic[2], 3, 1080 - 118.37, 113.37);
    expectShape(basic[3], 1920 - 116.37, 1080 - 118.37, 113.37);
    // The centre marker is 75.6 x 1.00452 x 1.9 = 144.29. Its middle lies at about 539.86, not
    // 540, because the fit moves y by the larger vertical factor but sizes the marker by the
    // smaller one.
    expectShape(basic[4], 887.86, 467.72, 144.29);

    // Edges and centre keep every marker inside the margins.
    const auto edges = preset_helpers::buildOfficialTemplateAppliedShapes(
        templateNamed(QStringLiteral("TEMPLATE • Blue • Bordas + centro (9 pontos)")), QSizeF(1280, 720));
    ASSERT_EQ(edges.size(), 9u);
    for (const ShapeItem& s : edges) {
        // This layout has wider margins than basic, 5 at the sides and 7 at top and bottom. The
        // tiny allowance absorbs rounding for markers that touch a margin exactly.
        EXPECT_GE(s.position.x(), 5 - 1e-9);
        EXPECT_GE(s.position.y(), 7 - 1e-9);
        EXPECT_LE(s.position.x() + s.size, 1280 - 5 + 1e-9);
        EXPECT_LE(s.position.y() + s.size, 720 - 7 + 1e-9);
    }
}

// Thirds must not be fitted to their content bounds, as that would spread the four markers to the
// canvas edges. They are enlarged by 1.28 about their centres instead: 66.96 becomes 85.71 at 1920
// x 1080, still centred on 640, 360. The portrait case shows that the shorter side sets the size.
TEST(PresetApply, ThirdsMarkersStayOnTheCrossingsOfTheThirdsLines)
{
    struct Case {
        QSizeF canvas;
        double rebuiltSize; // max(30, 0.062 x shorter side)
    };
    for (const Case& c :
         {Case{QSizeF(1920, 1080), 66.96}, Case{QSizeF(800, 600), 37.2}, Case{QSizeF(600, 1000), 37.2}}) {
        const auto thirds = preset_helpers::buildOfficialTemplateAppliedShapes(
            templateNamed(QStringLiteral("TEMPLATE • Blue • Regra dos terços (4 pontos)")), c.canvas);
        ASSERT_EQ(thirds.size(), 4u);
        const double w = c.canvas.width();
        const double h = c.canvas.height();
        const QPointF crossings[] = {
            {w / 3, h / 3}, {w * 2 / 3, h / 3}, {w / 3, h * 2 / 3}, {w * 2 / 3, h * 2 / 3}};
        for (size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(thirds[i].type, ShapeType::filledCircleCross);
            EXPECT_NEAR(thirds[i].size, 1.28 * c.rebuiltSize, 0.005) << w << "x" << h;
            const QPointF centre = thirds[i].position + QPointF(thirds[i].size / 2, thirds[i].size / 2);
            EXPECT_NEAR(centre.x(), crossings[i].x(), 0.005) << w << "x" << h << " #" << i;
            EXPECT_NEAR(centre.y(), crossings[i].y(), 0.005) << w << "x" << h << " #" << i;
        }
    }
}

TEST(PresetApply, FitByContentBoundsIgnoresHiddenMarkersForTheBounds)
{
    EXPECT_TRUE(preset_helpers::fitShapesByContentBoundsToTarget({}, QSizeF(10, 10), 0).empty());
    const std::vector<ShapeItem> allHidden{marker(10, 10, 10, ShapeType::x, true)};
    // With no visible marker there are no bounds to scale from, so the list comes back unchanged.
    EXPECT_EQ(preset_helpers::fitShapesByContentBoundsToTarget(allHidden, QSizeF(100, 100), 2), allHidden);

    const std::vector<ShapeItem> shapes{marker(10, 10, 10), marker(30, 20, 10),
                                        marker(500, 500, 10, ShapeType::x, true)};
    const auto fitted = preset_helpers::fitShapesByContentBoundsToTarget(shapes, QSizeF(64, 44), 2);
    // Content 30 x 20 onto 60 x 40: FX 2, FY 2.
    expectShape(fitted[0], 2, 2, 20);
    // Positions are taken from the content's corner, scaled, then moved by the padding: (30 - 10)
    // x 2 + 2 = 42 and (20 - 10) x 2 + 2 = 22.
    expectShape(fitted[1], 42, 22, 20);
    // The hidden marker doesn't widen the bounds but moves with the others, to (500 - 10) x 2 + 2
    // = 982. It may end outside the target, and keeps its place relative to the visible markers.
    expectShape(fitted[2], 982, 982, 20);
}

// The size grows about the centre first and the position is clamped afterwards, using the enlarged
// size. The first marker has its centre at 105, 105, so its corner would be 95, 95, and the limits
// 100 - 3 - 20 = 77 and 50 - 5 - 20 = 25 pull it back.
TEST(PresetApply, BoostKeepsTheCentreAndClampsIntoTheMargins)
{
    const std::vector<ShapeItem> shapes{marker(100, 100, 10), marker(0, 0, 10), marker(95, 45, 10)};
    const auto boosted = preset_helpers::boostOfficialTemplateShapesForCanvas(shapes, QSizeF(100, 50), 3, 2, 5);
    expectShape(boosted[0], 77, 25, 20);
    expectShape(boosted[1], 3, 5, 20);
    expectShape(boosted[2], 77, 25, 20);
    // A marker larger than the room stays at the margin.
    const auto huge =
        preset_helpers::boostOfficialTemplateShapesForCanvas({marker(0, 0, 80)}, QSizeF(100, 50), 3, 1.9, 5);
    // The size of 80 x 1.9 = 152 is not reduced to fit. The upper limit 100 - 3 - 152 is negative,
    // so the lower margin has to win over it.
    expectShape(huge[0], 3, 5, 152);
    EXPECT_TRUE(preset_helpers::boostOfficialTemplateShapesForCanvas({}, QSizeF(1, 1), 0, 1, 0).empty());
}

// ---- order, folders and days

TEST(PresetOrder, DayNumbersAndFolderLabels)
{
    struct Case {
        const char* name;
        int day;
        const char* folder;
    };
    // The day must open the name, apart from leading spaces and letter case, and 999999 stands for
    // no usable day, which sorts such names last. The folder is the trimmed text before the
    // bullet, with inner spaces kept. Without a bullet it is the leading day text, or else "Sem
    // pasta". A day number too large for an int loses its order value but keeps its folder label.
    const Case cases[] = {
        {"Dia 2 • Cena 1", 2, "Dia 2"},         {"  dia   10 • x", 10, "dia   10"},
        {"Dia 3 - Cena", 3, "Dia 3"},           {"DIA 7 extra", 7, "DIA 7"},
        {"Cena solta", 999999, "Sem pasta"},    {"Estúdio • Cena 1", 999999, "Estúdio"},
        {"Outro - Dia 3", 999999, "Sem pasta"}, {"Dia 99999999999 • x", 999999, "Dia 99999999999"},
        {"Dia", 999999, "Sem pasta"},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(preset_helpers::extractPresetDayOrder(name), c.day) << c.name;
        EXPECT_EQ(preset_helpers::extractPresetFolderLabel(name), QString::fromUtf8(c.folder)) << c.name;
    }
}

TEST(PresetOrder, TemplatesFirstThenDaysFolderLabelsAndNames)
{
    std::vector<PresetItem> list{user(QStringLiteral("Estúdio • Cena 1")),
                                 user(QStringLiteral("Dia 10 • Cena 1")),
                                 templateNamed(QStringLiteral("TEMPLATE • b")),
                                 user(QStringLiteral("Dia 2 • cena 2")),
                                 user(QStringLiteral("Cena solta")),
                                 user(QStringLiteral("Dia 2 • Cena 1")),
                                 templateNamed(QStringLiteral("TEMPLATE • A"))};
    // The second argument is an index to follow through the sort. Index 4 is "Cena solta", which
    // ends at index 6, so a caller can keep a selection on the same record.
    const auto followed = preset_helpers::sortPresetsInMemory(list, 4);
    EXPECT_EQ(names(list), (QStringList{QStringLiteral("TEMPLATE • A"), QStringLiteral("TEMPLATE • b"),
                                        QStringLiteral("Dia 2 • Cena 1"), QStringLiteral("Dia 2 • cena 2"),
                                        QStringLiteral("Dia 10 • Cena 1"), QStringLiteral("Estúdio • Cena 1"),
                                        QStringLiteral("Cena solta")}));
    // "estúdio" < "sem pasta" by character codes; the followed record moved with the sort.
    ASSERT_TRUE(followed);
    EXPECT_EQ(list[size_t(*followed)].name, QStringLiteral("Cena solta"));
    // An index outside the list has nothing to follow, so no index is returned.
    EXPECT_FALSE(preset_helpers::sortPresetsInMemory(list, 99));
    // Letter case doesn't count in the comparison, so these two names tie.
    EXPECT_EQ(
        preset_helpers::comparePresetItems(user(QStringLiteral("Dia 1 • A")), user(QStringLiteral("dia 1 • a"))),
        0);
}

TEST(PresetOrder, NumbersInNamesCountByValue)
{
    struct Case {
        const char* a;
        const char* b;
        int sign;
    };
    // Runs of digits compare as whole numbers: 2 comes before 10 although the character "2" is
    // greater than "1". Leading zeros don't add value, so 007 is 7 and precedes 8. The 20-digit
    // and 21-digit pair rules out converting to a 64-bit integer, which would overflow.
    const Case cases[] = {
        {"Cena 2", "Cena 10", -1},
        {"Cena 10", "Cena 9", 1},
        {"cena 2", "Cena 2", 0},
        {"Cena 2a", "Cena 2b", -1},
        {"Cena 2", "Cena 2a", -1},
        {"Cena", "Cena 1", -1},
        {"Cena 1", "Cena a", -1},                                        // a digit before a letter, as by codes
        {"Take 99999999999999999999", "Take 100000000000000000000", -1}, // longer than any integer
        {"Cena 2 v10", "Cena 2 v9", 1},
        {"Cena 007", "Cena 8", -1},
    };
    for (const Case& c : cases) {
        const int ab = preset_helpers::compareNamesNaturally(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        const int ba = preset_helpers::compareNamesNaturally(QString::fromUtf8(c.b), QString::fromUtf8(c.a));
        // Both results are reduced to -1, 0 or 1, since just the sign matters. Comparing in both
        // directions checks that swapping the names flips the sign, which a sort needs to give a
        // consistent order.
        EXPECT_EQ((ab > 0) - (ab < 0), c.sign) << c.a << " | " << c.b;
        EXPECT_EQ((ba > 0) - (ba < 0), -c.sign) << c.b << " | " << c.a;
    }
    // Equal numbers written with other leading zeros still have one fixed order.
    EXPECT_NE(preset_helpers::compareNamesNaturally(QStringLiteral("Cena 02"), QStringLiteral("Cena 2")), 0);

    // The list keeps its fixed order (templates, days, folders) with natural names inside it.
    std::vector<PresetItem> list{
        user(QStringLiteral("Dia 1 • Cena 10")),       user(QStringLiteral("Estúdio 10 • A")),
        user(QStringLiteral("Dia 1 • Cena 2")),        templateNamed(QStringLiteral("TEMPLATE • 10")),
        user(QStringLiteral("Estúdio 9 • A")),         user(QStringLiteral("Dia 10 • Cena 1")),
        templateNamed(QStringLiteral("TEMPLATE • 9")), user(QStringLiteral("Dia 1 • Cena 1"))};
    preset_helpers::sortPresetsInMemory(list);
    // Folder labels compare by number too, so "Estúdio 9" precedes "Estúdio 10". The day ranks
    // above the rest of the name, which puts "Dia 1 • Cena 10" before "Dia 10 • Cena 1".
    EXPECT_EQ(names(list), (QStringList{QStringLiteral("TEMPLATE • 9"), QStringLiteral("TEMPLATE • 10"),
                                        QStringLiteral("Dia 1 • Cena 1"), QStringLiteral("Dia 1 • Cena 2"),
                                        QStringLiteral("Dia 1 • Cena 10"), QStringLiteral("Dia 10 • Cena 1"),
                                        QStringLiteral("Estúdio 9 • A"), QStringLiteral("Estúdio 10 • A")}));
}

TEST(PresetOrder, CanvasAspectAndUserCount)
{
    PresetItem p;
    // With no recorded canvas, the two numbers passed in supply the ratio.
    EXPECT_DOUBLE_EQ(preset_helpers::getPresetCanvasAspect(p, 1600, 900), 1600.0 / 900);
    p.canvasWidth = 1000;
    p.canvasHeight = 1; // counts as unknown
    // The unknown height falls back separately while the recorded width of 1000 is kept. The
    // fallback of 0 must not cause a division by zero, and the very large ratio is cut to the
    // upper bound of 10.
    EXPECT_DOUBLE_EQ(preset_helpers::getPresetCanvasAspect(p, 0, 0), 10.0);
    p.canvasWidth = 10;
    p.canvasHeight = 500;
    // The ratio 10 / 500 = 0.02 is raised to the lower bound of 0.2.
    EXPECT_DOUBLE_EQ(preset_helpers::getPresetCanvasAspect(p, 0, 0), 0.2);
    EXPECT_EQ(preset_helpers::countUserPresets({user("a"), templateNamed("TEMPLATE • x"), user("b")}), 2);
    // The folder and name are joined with the same bullet that the folder label is split on, so a
    // name built here sorts under day 1.
    EXPECT_EQ(preset_helpers::userPresetName(QStringLiteral("Dia 1"), QStringLiteral("Cena 1")),
              QStringLiteral("Dia 1 • Cena 1"));
}

} // namespace
