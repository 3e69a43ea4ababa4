// The project reader, driven as an import drives it: bytes are decoded into a
// document, the document applied over the current scene; the scene written
// back as project text must read again into the same scene, and writing that
// scene must give the same text.

#include "core/qbr_file.h"
#include "fuzz_support.h"

#include <cstring>

namespace {

bool sameDouble(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameShape(const ShapeItem& a, const ShapeItem& b)
{
    return a.type == b.type && sameDouble(a.position.x(), b.position.x()) &&
           sameDouble(a.position.y(), b.position.y()) && sameDouble(a.size, b.size) && a.color == b.color &&
           a.customName == b.customName && a.isLocked == b.isLocked && a.isHidden == b.isHidden;
}

bool sameScene(const Scene& a, const Scene& b)
{
    if (a.shapes.size() != b.shapes.size())
        return false;
    for (size_t i = 0; i < a.shapes.size(); ++i)
        if (!sameShape(a.shapes[i], b.shapes[i]))
            return false;
    return a.backgroundColor == b.backgroundColor && a.selectedIndex == b.selectedIndex &&
           a.showGrid == b.showGrid && a.snapToGrid == b.snapToGrid && sameDouble(a.gridSize, b.gridSize) &&
           a.backgroundImageBytes == b.backgroundImageBytes && a.backgroundImagePath == b.backgroundImagePath;
}

// A scene that differs from a new one in every setting a file can carry.
Scene currentScene()
{
    Scene scene;
    scene.backgroundColor = 0xFF123456u;
    scene.showGrid = true;
    scene.snapToGrid = true;
    scene.gridSize = 33.5;
    scene.backgroundImageBytes = QByteArray("not an image");
    scene.backgroundImagePath = QStringLiteral("/nowhere/background.png");
    ShapeItem marker;
    marker.size = 40;
    scene.shapes = {marker};
    scene.selectedIndex = 0;
    return scene;
}

// What the writer is given besides the scene: the project's name and canvas
// as the document holds them (the export dialog's own values otherwise).
QString projectName(const Json& document)
{
    const Json& settings = qbr::settingsObject(document);
    const auto name = settings.find("name");
    return name != settings.end() && name->is_string() ? fromStdUtf8(name->get<std::string>())
                                                       : QStringLiteral("cena");
}

QSizeF canvasSize(const Json& document)
{
    const Json& settings = qbr::settingsObject(document);
    const auto w = settings.find("canvasWidth");
    const auto h = settings.find("canvasHeight");
    if (w == settings.end() || h == settings.end() || !w->is_number() || !h->is_number())
        return QSizeF(1280, 720);
    return QSizeF(w->get<double>(), h->get<double>());
}

QByteArray writeProject(const Scene& scene, const Json& document)
{
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5, 6));
    return qbr::serializeDocument(
        qbr::buildDocument(scene, projectName(document), canvasSize(document), scene.backgroundImageBytes, when));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::ensureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<Json> document = qbr::decodeQbrDataFromBytes(bytes);
    if (!document)
        return 0;
    // What the decoder promises of what it accepts.
    FUZZ_CHECK(!bytes.contains('\0'));
    FUZZ_CHECK(document->is_object());
    FUZZ_CHECK(document->contains("shapes") && document->at("shapes").is_array());

    const Scene current = currentScene();
    qbr::ApplyOutcome outcome;
    try {
        outcome = qbr::applyImportedQbrData(*document, current);
    } catch (const FormatError&) {
        return 0; // a marker that cannot be read: refused as a whole
    }
    FUZZ_CHECK(outcome.kind == qbr::ApplyOutcome::Kind::applied);
    const Scene& scene = outcome.scene;
    qsizetype objects = 0;
    for (const Json& element : document->at("shapes"))
        objects += element.is_object() ? 1 : 0;
    FUZZ_CHECK(qsizetype(scene.shapes.size()) == objects);
    FUZZ_CHECK(outcome.notice == qbr::importedNotice(objects));
    FUZZ_CHECK(!scene.selectedIndex);
    FUZZ_CHECK(scene.backgroundImagePath.isEmpty());
    FUZZ_CHECK(scene.gridSize >= kMinGridSize && scene.gridSize <= kMaxGridSize);
    // Settings the file does not hold keep their current values.
    const Json& settings = qbr::settingsObject(*document);
    const auto holds = [&](const char* key, bool (Json::*is)() const noexcept) {
        const auto it = settings.find(key);
        return it != settings.end() && ((*it).*is)();
    };
    if (!holds("showGrid", &Json::is_boolean))
        FUZZ_CHECK(scene.showGrid == current.showGrid);
    if (!holds("snapToGrid", &Json::is_boolean))
        FUZZ_CHECK(scene.snapToGrid == current.snapToGrid);
    if (!holds("gridSize", &Json::is_number))
        FUZZ_CHECK(sameDouble(scene.gridSize, current.gridSize));
    if (!holds("backgroundColor", &Json::is_number_integer))
        FUZZ_CHECK(scene.backgroundColor == current.backgroundColor);
    if (!holds("backgroundImageBase64", &Json::is_string))
        FUZZ_CHECK(scene.backgroundImageBytes.isEmpty());

    // Written, then read again: the same scene and the same text.
    const QByteArray text = writeProject(scene, *document);
    const std::optional<Json> again = qbr::decodeQbrDataFromBytes(text);
    FUZZ_CHECK(again.has_value());
    qbr::ApplyOutcome reread;
    try {
        reread = qbr::applyImportedQbrData(*again, Scene());
    } catch (const FormatError& e) {
        std::fprintf(stderr, "written project does not read again: %s\n%s\n", e.what(), text.constData());
        FUZZ_CHECK(!"a written project reads again");
    }
    FUZZ_CHECK(reread.kind == qbr::ApplyOutcome::Kind::applied);
    FUZZ_CHECK(sameScene(reread.scene, scene));
    FUZZ_CHECK(projectName(*again) == projectName(*document));
    FUZZ_CHECK(writeProject(reread.scene, *again) == text);
    return 0;
}
