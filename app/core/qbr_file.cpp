/*
 * Turns a scene into a project document and its bytes, and such bytes back into a scene. On the
 * way out buildDocument assembles the JSON and serializeDocument writes it as text. On the way in
 * decodeProject bounds and validates the bytes, and the document it yields is what
 * applyImportedQbrData takes. That step checks "meta" and "shapes" again through the same helpers,
 * then fills a copy of the current scene, so the caller's scene stays as it was whatever the
 * outcome.
 */
#include "core/qbr_file.h"

#include "core/shape_limit_helpers.h"
#include "models/json_parser.h"

#include <algorithm>

namespace qbr {

QString suggestedFileName(const QDateTime& now)
{
    return QStringLiteral("chroma_%1.qbr").arg(now.toMSecsSinceEpoch());
}

QString projectNameFromFileName(const QString& fileName)
{
    const QString trimmed = fileName.trimmed();
    // The four characters cut are the suffix just matched: " Casa.QBR " gives "Casa", and a name
    // that is just ".qbr" gives an empty text.
    if (trimmed.endsWith(QLatin1String(".qbr"), Qt::CaseInsensitive))
        return trimmed.left(trimmed.size() - 4);
    return trimmed;
}

QString exportedAtText(const QDateTime& localTime)
{
    return localTime.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

Json buildDocument(const Scene& scene, const QString& projectName, QSizeF canvasSize,
                   const QByteArray& backgroundBytes, const QDateTime& localTime)
{
    Json meta = Json::object();
    meta["format"] = "qbr";
    meta["version"] = 2;
    meta["app"] = "Quellbrix";
    meta["exportedAt"] = toStdUtf8(exportedAtText(localTime));

    Json project = Json::object();
    project["name"] = toStdUtf8(projectName);
    project["backgroundColor"] = scene.backgroundColor;
    project["showGrid"] = scene.showGrid;
    project["snapToGrid"] = scene.snapToGrid;
    project["gridSize"] = scene.gridSize;
    project["canvasWidth"] = static_cast<double>(canvasSize.width());
    project["canvasHeight"] = static_cast<double>(canvasSize.height());
    // Null stands for no background; on import it is not a string, so the background is removed.
    if (backgroundBytes.isEmpty())
        project["backgroundImageBase64"] = nullptr;
    else
        project["backgroundImageBase64"] = backgroundBytes.toBase64().toStdString();
    // The picture travels in the bytes above. The key is written without a path, and the import
    // clears the scene's path as well.
    project["backgroundImagePath"] = nullptr;

    Json shapes = Json::array();
    for (const ShapeItem& shape : scene.shapes)
        shapes.push_back(shape.toJson());

    Json document = Json::object();
    document["meta"] = std::move(meta);
    document["project"] = std::move(project);
    document["shapes"] = std::move(shapes);
    return document;
}

QByteArray serializeDocument(const Json& document)
{
    const std::string text = dumpPretty(document);
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

namespace {

// "meta" of a document: missing or null counts as empty; anything but an
// object is a defect.
const Json* metaOf(const Json& document, bool& valid)
{
    // Static because its address is returned. A missing "meta" therefore passes as valid here and
    // is refused afterwards by hasQbrFormat, as the empty object has no "format".
    static const Json empty = Json::object();
    valid = true;
    const auto it = document.find("meta");
    if (it == document.end() || it->is_null())
        return &empty;
    if (!it->is_object()) {
        valid = false;
        return nullptr;
    }
    return &*it;
}

bool hasQbrFormat(const Json& meta)
{
    // The type is tested before the value is taken, so a number or null under "format" simply
    // answers false.
    const auto format = meta.find("format");
    return format != meta.end() && format->is_string() && format->get<std::string>() == "qbr";
}

} // namespace

DecodedProject decodeProject(const QByteArray& bytes)
{
    DecodedProject decoded;
    // The JSON reader takes a NUL byte for the end of the text and would
    // ignore whatever follows it; a project never contains one.
    if (bytes.contains('\0'))
        return decoded;
    // Malformed sequences become U+FFFD instead of failing. Well-formed text,
    // the usual case, is read where it is, without copies.
    QByteArray repaired;
    std::string_view text(bytes.constData(), size_t(bytes.size()));
    if (!isValidUtf8(text)) {
        // The view points into this buffer from here on, which is why it is declared outside the
        // branch: it has to live until parsing and skimming are done.
        repaired = QString::fromUtf8(bytes).toUtf8();
        text = std::string_view(repaired.constData(), size_t(repaired.size()));
    }
    constexpr int kMaxDepth = 512;
    std::optional<Json> parsed = parseJsonBounded(text, kMaxDepth, kMaxProjectJsonValues);
    if (!parsed) {
        // Too large to be read whole, or not JSON: a look without keeping
        // anything tells a project with too many markers from the rest.
        const JsonSkim skim = skimJsonText(text, kMaxDepth, "shapes");
        // The count is reported only for text that is valid JSON and over the marker limit;
        // otherwise both fields stay empty, which means a plain refusal.
        if (skim.valid && skim.objectsInMember && *skim.objectsInMember > size_t(kMaxShapeCount))
            decoded.tooManyShapes = skim.objectsInMember;
        return decoded;
    }
    if (!parsed->is_object())
        return decoded;
    bool metaValid = false;
    const Json* meta = metaOf(*parsed, metaValid);
    if (!metaValid || !hasQbrFormat(*meta))
        return decoded;
    const auto shapes = parsed->find("shapes");
    if (shapes == parsed->end() || !shapes->is_array())
        return decoded;
    // Elements that are not objects are left out of the count because the import skips them too:
    // [{}, 3, {}] holds 2 markers.
    const size_t markers = size_t(
        std::count_if(shapes->begin(), shapes->end(), [](const Json& element) { return element.is_object(); }));
    if (markers > size_t(kMaxShapeCount)) {
        decoded.tooManyShapes = markers;
        return decoded;
    }
    // Moved last, since meta and shapes point into the parsed value and must not be used after
    // this.
    decoded.document = std::move(parsed);
    return decoded;
}

std::optional<Json> decodeQbrDataFromBytes(const QByteArray& bytes)
{
    return decodeProject(bytes).document;
}

QString tooManyShapesNotice(size_t count)
{
    return QStringLiteral("Projeto com %1 formas: o limite é %2").arg(qulonglong(count)).arg(kMaxShapeCount);
}

const Json& settingsObject(const Json& document)
{
    const auto project = document.find("project");
    return (project != document.end() && project->is_object()) ? *project : document;
}

ApplyOutcome applyImportedQbrData(const Json& document, const Scene& current)
{
    if (!document.is_object())
        throw FormatError("O arquivo não contém um objeto JSON");
    bool metaValid = false;
    const Json* meta = metaOf(document, metaValid);
    if (!metaValid)
        throw FormatError("\"meta\" não é um objeto");

    ApplyOutcome outcome;
    // A missing or null "meta" ends here with a notice, while one of the wrong type has already
    // thrown above.
    if (!hasQbrFormat(*meta)) {
        outcome.kind = ApplyOutcome::Kind::notQbr;
        outcome.notice = kNotQbrNotice;
        return outcome;
    }

    const Json& settings = settingsObject(document);

    const auto shapesIt = document.find("shapes");
    if (shapesIt == document.end() || !shapesIt->is_array()) {
        outcome.kind = ApplyOutcome::Kind::noShapeList;
        outcome.notice = kNoShapeListNotice;
        return outcome;
    }

    std::vector<ShapeItem> shapes;
    // An upper bound, as elements that are not objects are skipped below.
    shapes.reserve(shapesIt->size());
    for (const Json& element : *shapesIt) {
        if (element.is_object())
            shapes.push_back(ShapeItem::fromJson(element));
    }

    // Starting from a copy is what lets a setting that is missing or of the wrong type keep its
    // current value.
    Scene scene = current;
    const auto color = settings.find("backgroundColor");
    if (color != settings.end() && color->is_number_integer()) {
        if (const auto argb = jsonNumberToArgb(*color))
            scene.backgroundColor = *argb;
    }
    const auto showGrid = settings.find("showGrid");
    if (showGrid != settings.end() && showGrid->is_boolean())
        scene.showGrid = showGrid->get<bool>();
    const auto snap = settings.find("snapToGrid");
    if (snap != settings.end() && snap->is_boolean())
        scene.snapToGrid = snap->get<bool>();
    const auto grid = settings.find("gridSize");
    // A number outside the range is moved to the nearer bound instead of being ignored.
    if (grid != settings.end() && grid->is_number())
        scene.gridSize = std::clamp(grid->get<double>(), kMinGridSize, kMaxGridSize);

    // Cleared before the file's image is looked at, so an image that is missing, null, empty or
    // not decodable removes the current background, unlike the settings above.
    scene.backgroundImageBytes.clear();
    const auto image = settings.find("backgroundImageBase64");
    if (image != settings.end() && image->is_string() && !image->get_ref<const std::string&>().empty()) {
        const std::string& b64 = image->get_ref<const std::string&>();
        // Decoded from the document's own text, without a copy of it.
        if (auto bytes =
                decodeBase64Strict(QByteArray::fromRawData(b64.data(), static_cast<qsizetype>(b64.size()))))
            scene.backgroundImageBytes = *bytes;
    }
    scene.backgroundImagePath.clear();
    scene.shapes = std::move(shapes);
    // The old index referred to the list just replaced.
    scene.selectedIndex.reset();

    outcome.kind = ApplyOutcome::Kind::applied;
    // Counted from the scene because shapes has been moved from, and before the scene itself is
    // moved into the outcome.
    outcome.notice = importedNotice(static_cast<qsizetype>(scene.shapes.size()));
    outcome.scene = std::move(scene);
    return outcome;
}

QString importedNotice(qsizetype shapeCount)
{
    // Only exactly 1 takes the singular: 0 and 2 both read "formas".
    return QStringLiteral("Projeto .qbr importado com sucesso (%1 forma%2)")
        .arg(shapeCount)
        .arg(shapeCount == 1 ? QString() : QStringLiteral("s"));
}

} // namespace qbr
