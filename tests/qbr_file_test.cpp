/*
 * Checks the path of a project between a Scene and .qbr text in both directions. Going out,
 * buildDocument turns a scene, name, canvas size, image bytes and time into a document, and
 * serializeDocument fixes its exact bytes. Coming back, decodeQbrDataFromBytes or decodeProject
 * refuses unusable bytes or yields a JSON document, which applyImportedQbrData lays over a current
 * scene to give an ApplyOutcome with a kind, a scene and a notice. The decoding tests feed raw
 * bytes, while the apply tests mostly start from parsed JSON, so each stage's own checks are
 * exercised.
 */
#include "core/qbr_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

using qbr::ApplyOutcome;

namespace {

// Sets values that differ from a default Scene (grid flags off, grid size 16), so a setting lost
// on the way shows up as a mismatch.
Scene sampleScene()
{
    Scene scene;
    scene.backgroundColor = 0xFF112233u;
    scene.showGrid = true;
    scene.snapToGrid = true;
    scene.gridSize = 24;
    ShapeItem a;
    a.type = ShapeType::cross;
    a.position = QPointF(10, 20.5);
    a.size = 60;
    a.color = 0xFFFFFFFFu;
    a.customName = QStringLiteral("Marcação ü");
    a.isLocked = true;
    // The second marker reverses the first: no name, unlocked, hidden. Together they cover a
    // present and an absent customName and both states of each flag.
    ShapeItem b = a;
    b.type = ShapeType::filledCircle;
    b.customName.reset();
    b.isLocked = false;
    b.isHidden = true;
    scene.shapes = {a, b};
    return scene;
}

// Builds a document without decodeQbrDataFromBytes, so the apply tests can also pass ones that
// function would refuse, such as a shape list that is a number.
Json parse(const char* text)
{
    return Json::parse(text);
}

} // namespace

TEST(QbrText, ExactLayout)
{
    // Fields left unset here appear in the expected text with their defaults: backgroundColor
    // 4278249078 is 0xFF00E676, and gridSize is 16.0.
    Scene scene;
    ShapeItem s;
    s.type = ShapeType::square;
    s.position = QPointF(16, 412.5);
    s.size = 60;
    s.color = 4294967295u;
    s.customName = QStringLiteral("Ação");
    scene.shapes = {s};
    // One-digit time parts and 42 ms show the zero padding: 09:05:07.042.
    const QDateTime when(QDate(2026, 12, 16), QTime(9, 5, 7, 42));
    const QByteArray text = qbr::serializeDocument(
        qbr::buildDocument(scene, QStringLiteral("cena"), QSizeF(1280, 720), QByteArray("\x01\x02", 2), when));
    // The comparison is byte for byte, so it pins key order, two-space indentation, the ".0" on
    // whole doubles, unescaped UTF-8 in names and the absence of a final newline. The image bytes
    // 01 02 become "AQI=" in base64.
    const QByteArray expected = R"({
  "meta": {
    "format": "qbr",
    "version": 2,
    "app": "Quellbrix",
    "exportedAt": "2026-12-16T09:05:07.042"
  },
  "project": {
    "name": "cena",
    "backgroundColor": 4278249078,
    "showGrid": false,
    "snapToGrid": false,
    "gridSize": 16.0,
    "canvasWidth": 1280.0,
    "canvasHeight": 720.0,
    "backgroundImageBase64": "AQI=",
    "backgroundImagePath": null
  },
  "shapes": [
    {
      "type": 0,
      "x": 16.0,
      "y": 412.5,
      "size": 60.0,
      "color": 4294967295,
      "customName": "Ação",
      "isLocked": false,
      "isHidden": false
    }
  ]
})";
    EXPECT_EQ(text, expected);
    EXPECT_FALSE(text.startsWith("\xEF\xBB\xBF"));

    // With no markers the list stays on one line as [], and empty image bytes are written as null,
    // not as an empty string.
    Scene empty;
    const QByteArray emptyText = qbr::serializeDocument(qbr::buildDocument(empty, "x", QSizeF(2, 2), {}, when));
    EXPECT_TRUE(emptyText.contains("\"shapes\": []"));
    EXPECT_TRUE(emptyText.contains("\"backgroundImageBase64\": null"));
    EXPECT_TRUE(emptyText.endsWith("}"));
}

TEST(QbrText, NamesAndEscapes)
{
    // Outer spaces are trimmed before the extension is removed, and the extension matches in any
    // case. It is removed only at the very end, so "cena.qbr.bak" keeps its whole name.
    EXPECT_EQ(qbr::projectNameFromFileName(QStringLiteral("  Cena.QBR ")), QStringLiteral("Cena"));
    EXPECT_EQ(qbr::projectNameFromFileName(QStringLiteral("cena.qbr.bak")), QStringLiteral("cena.qbr.bak"));
    EXPECT_EQ(qbr::suggestedFileName(QDateTime::fromMSecsSinceEpoch(1717171717171)),
              QStringLiteral("chroma_1717171717171.qbr"));
    Scene scene;
    const QByteArray text = qbr::serializeDocument(qbr::buildDocument(
        scene, QStringLiteral("a\"b\\c\nd\x01"), QSizeF(2, 2), {}, QDateTime::currentDateTime()));
    EXPECT_TRUE(text.contains(R"("name": "a\"b\\c\nd\u0001")")) << text.constData();
}

TEST(QbrRoundTrip, WrittenFileReadsBackTheSameScene)
{
    const Scene scene = sampleScene();
    const QByteArray image = testsupport::qtPng(testsupport::solidImage(3, 2, Qt::red));
    const QByteArray bytes = qbr::serializeDocument(
        qbr::buildDocument(scene, "cena", QSizeF(800, 600), image, QDateTime::currentDateTime()));
    const auto decoded = qbr::decodeQbrDataFromBytes(bytes);
    ASSERT_TRUE(decoded);
    // Applied over a default Scene, so the values compared below, such as grid size 24 instead of
    // 16, can only come from the file.
    const ApplyOutcome outcome = qbr::applyImportedQbrData(*decoded, Scene());
    ASSERT_EQ(outcome.kind, ApplyOutcome::Kind::applied);
    EXPECT_EQ(outcome.scene.backgroundColor, scene.backgroundColor);
    EXPECT_EQ(outcome.scene.showGrid, true);
    EXPECT_EQ(outcome.scene.snapToGrid, true);
    EXPECT_EQ(outcome.scene.gridSize, 24.0);
    // The PNG bytes come back identical: the image is carried as base64 and not encoded anew.
    EXPECT_EQ(outcome.scene.backgroundImageBytes, image);
    EXPECT_EQ(outcome.scene.shapes, scene.shapes);
    // The hidden marker is counted too.
    EXPECT_EQ(outcome.notice, QStringLiteral("Projeto .qbr importado com sucesso (2 formas)"));
}

TEST(QbrDecode, RejectsDefects)
{
    const char* bad[] = {
        "",
        "not json",
        "[]",
        R"({"shapes":[]})", // meta missing: format cannot match
        R"({"meta":{"format":"QBR"},"shapes":[]})",
        R"({"meta":{"format":"qbr "},"shapes":[]})",
        R"({"meta":[],"shapes":[]})",
        R"({"meta":{"format":"qbr"}})",
        R"({"meta":{"format":"qbr"},"shapes":{}})",
        R"({"meta":{"format":"qbr"},"shapes":[]} trailing)",
    };
    // A QByteArray made from a plain char pointer ends at the first NUL, so a text containing one
    // cannot be in this list; the check after the loop passes its length explicitly.
    for (const char* text : bad)
        EXPECT_FALSE(qbr::decodeQbrDataFromBytes(QByteArray(text))) << text;
    // The JSON reader would stop at a NUL byte and ignore what follows.
    EXPECT_FALSE(qbr::decodeQbrDataFromBytes(QByteArray(R"({"meta":{"format":"qbr"},"shapes":[]})") +
                                             QByteArray("\0{\"x\"", 6)));

    // Deep nesting is refused, not a crash.
    QByteArray deep = R"({"meta":{"format":"qbr"},"shapes":[],"x":)";
    // The brackets balance and the object is closed, so the text is well-formed JSON and depth is
    // what sets it apart.
    deep += QByteArray(200000, '[') + QByteArray(200000, ']') + "}";
    EXPECT_FALSE(qbr::decodeQbrDataFromBytes(deep));
}

TEST(QbrDecode, MalformedUtf8BecomesReplacementCharacter)
{
    QByteArray bytes =
        R"({"meta":{"format":"qbr"},"shapes":[{"type":0,"x":0,"y":0,"size":60,"color":1,"customName":"a)";
    // These bytes can't occur in UTF-8, and each becomes its own U+FFFD. They need a literal of
    // their own: a "b" right after \xfe would be read as another hex digit.
    bytes += "\xff\xfe";
    bytes += R"(b"}]})";
    const auto decoded = qbr::decodeQbrDataFromBytes(bytes);
    ASSERT_TRUE(decoded);
    const auto outcome = qbr::applyImportedQbrData(*decoded, Scene());
    ASSERT_EQ(outcome.scene.shapes.size(), 1u);
    EXPECT_EQ(*outcome.scene.shapes[0].customName, QStringLiteral("a\uFFFD\uFFFDb"));
}

TEST(QbrDecode, AnEscapedSurrogateAloneBecomesReplacementCharacter)
{
    const QByteArray bytes =
        R"({"meta":{"format":"qbr"},"shapes":[{"type":0,"x":0,"y":0,"size":60,"color":1,"customName":"\ud800"},)"
        R"({"type":1,"x":0,"y":0,"size":60,"color":1,"customName":"x\udc00\ud83d\ude00"}]})";
    const auto decoded = qbr::decodeQbrDataFromBytes(bytes);
    ASSERT_TRUE(decoded);
    const auto outcome = qbr::applyImportedQbrData(*decoded, Scene());
    ASSERT_EQ(outcome.scene.shapes.size(), 2u);
    EXPECT_EQ(*outcome.scene.shapes[0].customName, QStringLiteral("\uFFFD"));
    EXPECT_EQ(*outcome.scene.shapes[1].customName,
              QStringLiteral("x\uFFFD") + QString::fromUtf8("\xF0\x9F\x98\x80"));
}

namespace {

// A project of `count` markers; `extra` is added to its top-level object.
QByteArray projectWithMarkers(int count, const QByteArray& extra = {})
{
    // `extra` must be empty or end with a comma. It goes before the real list, so a "shapes" key
    // inside it is the earlier of two.
    QByteArray text = R"({"meta":{"format":"qbr"},)" + extra + R"("shapes":[)";
    // A marker takes at most 54 bytes with its comma (x has up to three digits), so 60 each is
    // enough.
    text.reserve(count * 60 + 100);
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + QByteArray(R"({"type":0,"x":)") + QByteArray::number(i % 1000) +
                R"(,"y":1,"size":40,"color":4294967295})";
    return text + "]}";
}

} // namespace

// The editor holds at most 2000 markers: a project with more is refused with
// its count, also one too large to be read whole, and what a text can make
// the reader keep is bounded whatever it holds.
TEST(QbrDecode, AProjectWithMoreMarkersThanTheEditorHoldsIsRefusedWithItsCount)
{
    // Exactly 2000 is still accepted, and the elements of an unrelated array don't add to the
    // count.
    const qbr::DecodedProject limit = qbr::decodeProject(projectWithMarkers(2000, R"("n":[1,2,"x"],)"));
    ASSERT_TRUE(limit.document);
    EXPECT_FALSE(limit.tooManyShapes);

    // Elements that are not objects are no markers and do not count.
    QByteArray withNumbers = projectWithMarkers(2000);
    // The first bracket opens the marker list, which then has 2003 elements, 2000 of them objects.
    withNumbers.insert(withNumbers.indexOf('[') + 1, "1,2,3,");
    EXPECT_TRUE(qbr::decodeProject(withNumbers).document);

    // The count must be exact even for 200000 markers. With a repeated "shapes" key the last list
    // decides: one marker then 2001 is refused, while the reverse below, 3000 then 2, is accepted.
    const struct {
        const char* name;
        QByteArray bytes;
        size_t count;
    } refused[] = {
        {"one more", projectWithMarkers(2001), 2001},
        {"too many to read whole", projectWithMarkers(200000), 200000},
        {"a repeated key counts its last value", projectWithMarkers(2001, R"("shapes":[{}],)"), 2001},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        const qbr::DecodedProject decoded = qbr::decodeProject(c.bytes);
        EXPECT_FALSE(decoded.document);
        EXPECT_FALSE(qbr::decodeQbrDataFromBytes(c.bytes));
        ASSERT_TRUE(decoded.tooManyShapes);
        EXPECT_EQ(*decoded.tooManyShapes, c.count);
        EXPECT_EQ(qbr::tooManyShapesNotice(c.count),
                  QStringLiteral("Projeto com %1 formas: o limite é 2000").arg(c.count));
    }
    // ... and the other way round.
    EXPECT_TRUE(
        qbr::decodeProject(projectWithMarkers(2, R"("shapes":[)" + QByteArray(R"({},)").repeated(2999) + "{}],"))
            .document);

    // A text of more values than a project needs is refused, whatever they are.
    const QByteArray values =
        R"({"meta":{"format":"qbr"},"x":[)" + QByteArray("0,").repeated(1'100'000) + R"(0],"shapes":[]})";
    const qbr::DecodedProject tooLarge = qbr::decodeProject(values);
    // The 1,100,001 numbers are no markers and the shape list is empty, so the refusal carries no
    // count. Callers must therefore handle a result with neither document nor tooManyShapes.
    EXPECT_FALSE(tooLarge.document);
    EXPECT_FALSE(tooLarge.tooManyShapes);
}

TEST(QbrApply, LegacyLayoutAndFallbacks)
{
    // Without a "project" object, backgroundColor is read from the top level. The missing grid
    // settings stay as they are in the current scene, but the old background image is dropped.
    Scene current = sampleScene();
    current.backgroundImageBytes = "old";
    const auto outcome = qbr::applyImportedQbrData(
        parse(R"({"meta":{"format":"qbr"},"shapes":[],"backgroundColor":4294967295})"), current);
    ASSERT_EQ(outcome.kind, ApplyOutcome::Kind::applied);
    EXPECT_EQ(outcome.scene.backgroundColor, 0xFFFFFFFFu);
    EXPECT_TRUE(outcome.scene.shapes.empty());
    EXPECT_EQ(outcome.scene.gridSize, current.gridSize);
    EXPECT_TRUE(outcome.scene.showGrid);
    EXPECT_TRUE(outcome.scene.backgroundImageBytes.isEmpty()); // removed
    EXPECT_EQ(outcome.notice, QStringLiteral("Projeto .qbr importado com sucesso (0 formas)"));

    // Grid sizes are clamped to 4..200, so 1 gives 4 and 500 gives 200. A value of the wrong JSON
    // type is ignored, not converted: "30" leaves 16, and a colour written as 4294967295.0 leaves
    // 0xFF00E676 because it is not an integer.
    struct Case {
        const char* project;
        double gridSize;
        uint32_t color;
    } cases[] = {
        {R"({"gridSize":1})", 4, 0xFF00E676u},
        {R"({"gridSize":500})", 200, 0xFF00E676u},
        {R"({"gridSize":16})", 16, 0xFF00E676u},
        {R"({"gridSize":"30"})", 16, 0xFF00E676u},
        {R"({"backgroundColor":4294967295.0})", 16, 0xFF00E676u},
        {R"({"backgroundColor":"white"})", 16, 0xFF00E676u},
        {R"({"backgroundColor":4278190080})", 16, 0xFF000000u},
    };
    for (const auto& c : cases) {
        Json doc = parse(R"({"meta":{"format":"qbr"},"shapes":[]})");
        doc["project"] = parse(c.project);
        const auto r = qbr::applyImportedQbrData(doc, Scene());
        EXPECT_EQ(r.scene.gridSize, c.gridSize) << c.project;
        EXPECT_EQ(r.scene.backgroundColor, c.color) << c.project;
    }
}

TEST(QbrApply, SkipsNonObjectsAndCountsSingular)
{
    // The number and the string in the list are passed over, leaving one marker and the singular
    // "forma". The invalid base64 costs only the image; its letters would still yield bytes if
    // illegal characters were merely skipped.
    const auto outcome = qbr::applyImportedQbrData(
        parse(R"({"meta":{"format":"qbr"},"shapes":[1,{"type":2,"x":5,"y":6,"size":30,"color":7},"s"],
                  "project":{"backgroundImageBase64":"***not base64***"}})"),
        Scene());
    ASSERT_EQ(outcome.scene.shapes.size(), 1u);
    EXPECT_EQ(outcome.scene.shapes[0].type, ShapeType::x);
    EXPECT_TRUE(outcome.scene.backgroundImageBytes.isEmpty());
    EXPECT_EQ(outcome.notice, QStringLiteral("Projeto .qbr importado com sucesso (1 forma)"));
}

TEST(QbrApply, RefusalsAndErrorsLeaveSceneAlone)
{
    // Failure is reported in three ways: a foreign format by its kind, a missing shape list by a
    // notice, and a malformed meta or marker by a FormatError. One bad marker object fails the
    // whole import, unlike the non-objects skipped above.
    const Scene current = sampleScene();
    EXPECT_EQ(qbr::applyImportedQbrData(parse(R"({"meta":{"format":"x"},"shapes":[]})"), current).kind,
              ApplyOutcome::Kind::notQbr);
    EXPECT_EQ(qbr::applyImportedQbrData(parse(R"({"meta":{"format":"qbr"},"shapes":3})"), current).notice,
              qbr::kNoShapeListNotice);
    EXPECT_THROW(qbr::applyImportedQbrData(parse(R"({"meta":"qbr","shapes":[]})"), current), FormatError);
    EXPECT_THROW(
        qbr::applyImportedQbrData(
            parse(R"({"meta":{"format":"qbr"},"shapes":[{"type":9,"x":0,"y":0,"size":1,"color":1}]})"), current),
        FormatError);
}
