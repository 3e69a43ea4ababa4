/*
 * Pins down how shapes and presets are read from and written to JSON. The reading cases parse a
 * text, hand it to fromJson and check either the fields or the FormatError it throws, while the
 * round trips go through toJson and back and compare whole items, so they lean on the items'
 * equality. The last test builds its expected text from each preset's toJson and holds the
 * separate list writer to it byte for byte. The tests share no state and can run in any order.
 */
#include "models/handle_type.h"
#include "models/preset_item.h"
#include "models/shape_item.h"

#include <gtest/gtest.h>

#include <limits>

TEST(ShapeItemJson, ReadsMinimalObjectWithDefaults)
{
    // 4278255360 is 0xFF00FF00: the colour travels as one decimal number with alpha in the top
    // byte.
    const auto item = ShapeItem::fromJson(Json::parse(R"({"type":5,"x":0,"y":0,"size":60,"color":4278255360})"));
    EXPECT_EQ(item.type, ShapeType::filledCircle);
    EXPECT_EQ(item.position, QPointF(0, 0));
    EXPECT_EQ(item.size, 60.0);
    EXPECT_EQ(item.color, 0xFF00FF00u);
    EXPECT_FALSE(item.customName.has_value());
    EXPECT_FALSE(item.isLocked);
    EXPECT_FALSE(item.isHidden);
}

TEST(ShapeItemJson, LenientNumbersAndFlags)
{
    // The same shape is spelt two ways, with whole and fractional numbers swapped between a and b,
    // so they are equal only if the spelling leaves no trace. A null flag or name counts as left
    // out, and the unknown key is ignored.
    const auto a = ShapeItem::fromJson(Json::parse(
        R"({"type":0,"x":120,"y":7,"size":60,"color":4294967295.0,"isLocked":null,"customName":null,"extra":[1]})"));
    const auto b =
        ShapeItem::fromJson(Json::parse(R"({"type":0,"x":120.0,"y":7.0,"size":60.0,"color":4294967295})"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.color, 0xFFFFFFFFu);
    EXPECT_FALSE(a.isLocked);
    EXPECT_FALSE(a.customName.has_value());
    // Floating colours are truncated; values beyond 32 bits keep their low bits.
    EXPECT_EQ(ShapeItem::fromJson(Json::parse(R"({"type":1,"x":0,"y":0,"size":1,"color":255.9})")).color, 255u);
    EXPECT_EQ(ShapeItem::fromJson(Json::parse(R"({"type":1,"x":0,"y":0,"size":1,"color":-1})")).color,
              0xFFFFFFFFu);
}

TEST(ShapeItemJson, RejectsBadRequiredFields)
{
    // Type 5 is accepted above, so 6 is just past the range. The type is stricter than the colour:
    // 1.0 is refused even though it has no fraction. 18446744073709551615 is 2^64 - 1, which must
    // be refused rather than wrapped into a small number.
    const char* bad[] = {
        R"({"type":6,"x":0,"y":0,"size":1,"color":1})",
        R"({"type":-1,"x":0,"y":0,"size":1,"color":1})",
        R"({"type":"square","x":0,"y":0,"size":1,"color":1})",
        R"({"type":1.0,"x":0,"y":0,"size":1,"color":1})",
        R"({"type":18446744073709551615,"x":0,"y":0,"size":1,"color":1})",
        R"({"x":0,"y":0,"size":1,"color":1})",
        R"({"type":1,"y":0,"size":1,"color":1})",
        R"({"type":1,"x":"0","y":0,"size":1,"color":1})",
        R"({"type":1,"x":0,"y":0,"size":null,"color":1})",
        R"({"type":1,"x":0,"y":0,"size":1})",
        R"({"type":1,"x":0,"y":0,"size":1,"color":"red"})",
        R"([1,2])",
    };
    for (const char* text : bad)
        EXPECT_THROW(ShapeItem::fromJson(Json::parse(text)), FormatError) << text;
}

TEST(ShapeItemJson, WritesKeysInOrderAndRoundTrips)
{
    ShapeItem item;
    item.type = ShapeType::filledCircleCross;
    item.position = QPointF(16, 412.5);
    item.size = 60;
    item.color = 0xFFFF0000u;
    item.customName = QStringLiteral("Canto ção");
    item.isLocked = true;
    const Json json = item.toJson();
    // Position and size are held as floating numbers, so 60 is written as 60.0, while the colour
    // 0xFFFF0000 stays an integer, 4294901760.
    EXPECT_EQ(json.dump(), R"({"type":4,"x":16.0,"y":412.5,"size":60.0,"color":4294901760,)"
                           R"("customName":"Canto ção","isLocked":true,"isHidden":false})");
    EXPECT_EQ(ShapeItem::fromJson(json), item);

    item.customName.reset();
    EXPECT_TRUE(item.toJson()["customName"].is_null());
    EXPECT_EQ(ShapeItem::fromJson(item.toJson()), item);
}

TEST(EnumTexts, HandleNamesAreQualified)
{
    EXPECT_EQ(handleTypeText(HandleType::bottomRight), QStringLiteral("HandleType.bottomRight"));
}

TEST(PresetItemJson, EmptyObjectReadsDefaults)
{
    // No key of a preset is required, unlike those of a shape, so an empty object has to give a
    // usable preset.
    const PresetItem item = PresetItem::fromJson(Json::object());
    EXPECT_EQ(item.name, QStringLiteral("Preset"));
    EXPECT_EQ(item.backgroundColorValue, 0xFF69F0AEu);
    EXPECT_TRUE(item.shapesJson.empty());
    EXPECT_FALSE(item.showGrid);
    EXPECT_FALSE(item.snapToGrid);
    EXPECT_EQ(item.gridSize, 16.0);
    EXPECT_FALSE(item.thumbnailB64 || item.canvasWidth || item.canvasHeight || item.description);
    EXPECT_FALSE(item.isTemplate);
}

TEST(PresetItemJson, NumbersAreConvertedAndClamped)
{
    // The grid size is held between 4 and 200: 2 is raised to 4, 500 lowered to 200, and 16.5
    // passes with its fraction. Null gives the default of 16.
    struct Case {
        const char* json;
        double gridSize;
    } cases[] = {{R"({"gridSize":2})", 4},
                 {R"({"gridSize":500})", 200},
                 {R"({"gridSize":16.5})", 16.5},
                 {R"({"gridSize":null})", 16}};
    for (const auto& c : cases)
        EXPECT_EQ(PresetItem::fromJson(Json::parse(c.json)).gridSize, c.gridSize) << c.json;

    const auto item =
        PresetItem::fromJson(Json::parse(R"({"backgroundColorValue":4278249078.0,"canvasWidth":1280})"));
    EXPECT_EQ(item.backgroundColorValue, 0xFF00E676u);
    ASSERT_TRUE(item.canvasWidth);
    EXPECT_EQ(*item.canvasWidth, 1280.0);
    // Read from the integer 1280 but kept as a double, so it is written back with a fraction.
    EXPECT_EQ(item.toJson()["canvasWidth"].dump(), "1280.0");
}

TEST(PresetItemJson, WrongTypesFailTheRead)
{
    // A missing key or a null gridSize gives a default, but a value of the wrong type fails the
    // whole read. The check reaches into shapesJson, whose entries must be objects.
    const char* bad[] = {R"({"name":5})",        R"({"gridSize":"16"})",  R"({"shapesJson":[1]})",
                         R"({"shapesJson":{}})", R"({"showGrid":"yes"})", R"({"thumbnailB64":3})"};
    for (const char* text : bad)
        EXPECT_THROW(PresetItem::fromJson(Json::parse(text)), FormatError) << text;
}

TEST(PresetItemJson, RoundTripKeepsFieldsAndKeyOrder)
{
    PresetItem item;
    item.name = QStringLiteral("Dia 1 • Cena 1");
    item.description = QStringLiteral("verde");
    item.backgroundColorValue = 0xFF00E676u;
    item.shapesJson.push_back(Json::parse(R"({"type":0,"x":1.0,"y":2.0,"size":60.0,"color":1})"));
    item.backgroundImagePath = QStringLiteral("/tmp/a.png");
    item.canvasWidth = 1280;
    item.canvasHeight = 720;
    item.showGrid = true;
    item.gridSize = 16;
    const Json json = item.toJson();
    std::vector<std::string> keys;
    for (auto it = json.begin(); it != json.end(); ++it)
        keys.push_back(it.key());
    // The order is neither alphabetical nor accidental: a Json type that sorted its keys would put
    // backgroundColorValue first. Unset fields such as thumbnailB64 still have their key.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"name", "description", "backgroundColorValue", "shapesJson",
                                        "backgroundImageB64", "backgroundImagePath", "thumbnailB64", "canvasWidth",
                                        "canvasHeight", "showGrid", "snapToGrid", "gridSize", "isTemplate"}));
    EXPECT_EQ(json["gridSize"].dump(), "16.0");
    EXPECT_TRUE(json["thumbnailB64"].is_null());
    EXPECT_EQ(PresetItem::fromJson(json), item);
}

TEST(PresetItemJson, TheListTextIsWhatTheJsonLibraryPrints)
{
    PresetItem plain;
    PresetItem odd;
    odd.name = QStringLiteral("Cena \"1\" \\ dia\t\n\r\b\f") + QChar(0x01) + QChar(0x1F) + QChar(0x7F) +
               QStringLiteral(" é € 😀 /") + QChar(0xD800); // a lone surrogate too
    // Set, but to a null string, which is a different case from the description that plain leaves
    // unset.
    odd.description = QString();
    odd.backgroundColorValue = 0;
    // These numbers try the spellings a hand-written formatter gets wrong most easily: an
    // exponent, a negative zero and a short decimal.
    odd.shapesJson = {Json::parse(R"({"type":3,"x":1e16,"y":-0.0,"size":0.1,"color":4294967295,"t":"\u0000"})"),
                      Json::object()};
    odd.backgroundImageB64 = QByteArray("QUJD+/==");
    odd.backgroundImagePath = QStringLiteral("C:\\Users\\Ana\\fundo.png");
    odd.thumbnailB64 = QByteArray("");
    odd.canvasWidth = 1280.5;
    // The JSON library prints a number that is not finite as null, so the list writer must do so
    // too.
    odd.canvasHeight = std::numeric_limits<double>::quiet_NaN();
    odd.showGrid = odd.snapToGrid = odd.isTemplate = true;
    odd.gridSize = 200;
    // Lists of none, one and three presets cover the brackets and the commas between entries.
    for (const std::vector<PresetItem>& list :
         {std::vector<PresetItem>{}, std::vector<PresetItem>{plain}, std::vector<PresetItem>{odd, plain, odd}}) {
        Json array = Json::array();
        for (const PresetItem& preset : list)
            array.push_back(preset.toJson());
        const QByteArray ours = presetListToJsonUtf8(list);
        // Compact output with non-ASCII text left as UTF-8. The replace handler matters because
        // the default one throws on invalid UTF-8.
        EXPECT_EQ(ours.toStdString(), array.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}
