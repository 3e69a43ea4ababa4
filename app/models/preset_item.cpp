/*
 * Turns presets into JSON and back. Reading goes through small typed getters that treat a missing
 * member and null alike and throw FormatError on a wrong type. Writing has two paths: toJson
 * builds a Json tree for one preset, while presetListToJsonUtf8 appends a whole list straight to
 * one byte array, so long Base64 strings are not copied into a tree first. Both paths write the
 * same members in the same order, apart from the photo key that the list form can put in place of
 * an image, so a change to one has to be made in the other and in fromJson.
 */
#include "models/preset_item.h"

#include "models/json_parser.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The pointer leads into `json` and holds only as long as that object is left unchanged.
const Json* member(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

// Being noreturn, it lets callers use the value right after the type check without another branch.
[[noreturn]] void typeError(const char* key, const char* expected)
{
    throw FormatError(std::string("Preset: \"") + key + "\" deveria ser " + expected);
}

std::optional<QString> optionalText(const Json& json, const char* key)
{
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        typeError(key, "um texto");
    return fromStdUtf8(value->get_ref<const std::string&>());
}

// Integers are accepted as well and converted: 800 reads as 800.0.
std::optional<double> optionalNumber(const Json& json, const char* key)
{
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        typeError(key, "um número");
    return value->get<double>();
}

// Takes the string's bytes as they stand. The Base64 text is neither decoded nor checked here, so
// malformed Base64 gets through this step.
std::optional<QByteArray> optionalBytes(const Json& json, const char* key)
{
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_string())
        typeError(key, "um texto");
    const std::string& text = value->get_ref<const std::string&>();
    return QByteArray(text.data(), qsizetype(text.size()));
}

// Strict about the type when the member is there: the text "true" or the number 1 throws instead
// of counting as true.
bool boolOrFalse(const Json& json, const char* key)
{
    const Json* value = member(json, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        typeError(key, "um booleano");
    return value->get<bool>();
}

Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(toStdUtf8(*text)) : Json(nullptr);
}

Json bytesOrNull(const std::optional<QByteArray>& bytes)
{
    return bytes ? Json(bytes->toStdString()) : Json(nullptr);
}

Json numberOrNull(const std::optional<double>& number)
{
    return number ? Json(*number) : Json(nullptr);
}

} // namespace

// The ordered Json type keeps members in the order they are first assigned, so the order of these
// lines is the order in the output. Empty optionals are written as null, which fromJson reads back
// as empty.
Json PresetItem::toJson() const
{
    Json json = Json::object();
    json["name"] = toStdUtf8(name);
    json["description"] = textOrNull(description);
    json["backgroundColorValue"] = backgroundColorValue;
    json["shapesJson"] = Json::array();
    for (const Json& shape : shapesJson)
        json["shapesJson"].push_back(shape);
    json["backgroundImageB64"] = bytesOrNull(backgroundImageB64);
    json["backgroundImagePath"] = textOrNull(backgroundImagePath);
    json["thumbnailB64"] = bytesOrNull(thumbnailB64);
    json["canvasWidth"] = numberOrNull(canvasWidth);
    json["canvasHeight"] = numberOrNull(canvasHeight);
    json["showGrid"] = showGrid;
    json["snapToGrid"] = snapToGrid;
    json["gridSize"] = gridSize;
    json["isTemplate"] = isTemplate;
    return json;
}

// Builds the item in a local, so a FormatError from any member leaves the caller with no half-read
// preset. Members it does not know are ignored.
PresetItem PresetItem::fromJson(const Json& json)
{
    if (!json.is_object())
        throw FormatError("Preset não é um objeto JSON");

    PresetItem item;
    // Without a name, or with null, the item keeps the name it was constructed with.
    if (auto name = optionalText(json, "name"))
        item.name = *name;
    item.description = optionalText(json, "description");

    if (const Json* color = member(json, "backgroundColorValue")) {
        if (!color->is_number())
            typeError("backgroundColorValue", "um número");
        // Colours are cut to their low 32 bits rather than range-checked, so a negative number is
        // accepted: -1 becomes 0xFFFFFFFF.
        const auto argb = jsonNumberToArgb(*color);
        if (!argb)
            typeError("backgroundColorValue", "um número finito");
        item.backgroundColorValue = *argb;
    }

    if (const Json* shapes = member(json, "shapesJson")) {
        if (!shapes->is_array())
            typeError("shapesJson", "uma lista");
        item.shapesJson.reserve(shapes->size());
        for (const Json& element : *shapes) {
            // One element of another type refuses the whole preset; it is not skipped. What is
            // inside each object is not checked here.
            if (!element.is_object())
                typeError("shapesJson", "uma lista de objetos");
            item.shapesJson.push_back(element);
        }
    }

    item.backgroundImageB64 = optionalBytes(json, "backgroundImageB64");
    item.backgroundImagePath = optionalText(json, "backgroundImagePath");
    item.thumbnailB64 = optionalBytes(json, "thumbnailB64");
    item.canvasWidth = optionalNumber(json, "canvasWidth");
    item.canvasHeight = optionalNumber(json, "canvasHeight");
    item.showGrid = boolOrFalse(json, "showGrid");
    item.snapToGrid = boolOrFalse(json, "snapToGrid");
    const double grid = optionalNumber(json, "gridSize").value_or(16.0);
    // NaN is tested first because clamp would hand it back unchanged, its comparisons all being
    // false. Other values are pulled into the range: 2 becomes 4 and 500 becomes 200.
    item.gridSize = std::isnan(grid) ? 16.0 : std::clamp(grid, 4.0, 200.0);
    item.isTemplate = boolOrFalse(json, "isTemplate");
    return item;
}

namespace {

// Appends `utf8` as a JSON string, escaped as nlohmann prints it without
// ensure_ascii: quote, backslash and control characters only.
void appendJsonString(QByteArray& out, const QByteArray& utf8)
{
    static const char hex[] = "0123456789abcdef";
    out.append('"');
    const char* p = utf8.constData();
    const char* const end = p + utf8.size();
    while (p != end) {
        const char* run = p;
        // Skips whole blocks that need no escape; the loop below then walks the few bytes up to
        // the one that does, or to the end.
        while (end - p >= 8 && !jsonEscapeNeededIn8(p))
            p += 8;
        // The cast matters: where char is signed, bytes of multi-byte characters would be negative
        // and look like control characters.
        while (p != end && static_cast<unsigned char>(*p) >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        out.append(run, p - run);
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"':
            out.append("\\\"", 2);
            break;
        case '\\':
            out.append("\\\\", 2);
            break;
        case '\b':
            out.append("\\b", 2);
            break;
        case '\f':
            out.append("\\f", 2);
            break;
        case '\n':
            out.append("\\n", 2);
            break;
        case '\r':
            out.append("\\r", 2);
            break;
        case '\t':
            out.append("\\t", 2);
            break;
        default: {
            const char escape[] = {'\\', 'u', '0', '0', hex[c >> 4], hex[c & 15]};
            out.append(escape, 6);
            break;
        }
        }
    }
    out.append('"');
}

void appendText(QByteArray& out, const std::optional<QString>& text)
{
    if (text)
        appendJsonString(out, text->toUtf8());
    else
        out.append("null", 4);
}

// Bytes that came from JSON text or from Base64 are UTF-8 already.
void appendText(QByteArray& out, const std::optional<QByteArray>& utf8)
{
    if (utf8)
        appendJsonString(out, *utf8);
    else
        out.append("null", 4);
}

// Numbers and markers go through the library, so they print as it prints them.
void appendJson(QByteArray& out, const Json& value)
{
    // An indent of -1 prints on one line. The replace handler keeps invalid UTF-8 inside a marker
    // from throwing and losing the whole list.
    const std::string text = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    out.append(text.data(), qsizetype(text.size()));
}

void appendNumber(QByteArray& out, const std::optional<double>& number)
{
    appendJson(out, number ? Json(*number) : Json(nullptr));
}

// Two quotes around the text, or the four letters of null. Escapes and multi-byte characters are
// not counted, so this can be too low; the array then simply grows.
template <typename Text> qsizetype textSize(const std::optional<Text>& text)
{
    return text ? text->size() + 2 : 4;
}

} // namespace

// `photoKeys` runs parallel to `presets` by index. It may be null or shorter than the list, and
// presets without a key get their image written inline.
QByteArray presetListToJsonUtf8(const std::vector<PresetItem>& presets,
                                const std::vector<std::optional<QString>>* photoKeys)
{
    // Room for the long strings up front: one allocation for the list.
    qsizetype estimate = 2;
    for (size_t index = 0; index < presets.size(); ++index) {
        const PresetItem& preset = presets[index];
        // Must follow the same rule as photoKey in the loop below, or room would be reserved for
        // an image that is not written.
        const bool photoElsewhere = photoKeys && index < photoKeys->size() && (*photoKeys)[index];
        // The 400, 80 and 64 are rough allowances for the fixed members, a key and one marker.
        // They affect only the reservation, not the output.
        estimate += 400 + (photoElsewhere ? 80 : textSize(preset.backgroundImageB64)) +
                    textSize(preset.thumbnailB64) + textSize(preset.backgroundImagePath) +
                    64 * qsizetype(preset.shapesJson.size());
    }
    QByteArray out;
    out.reserve(estimate);
    out.append('[');
    bool first = true;
    for (size_t index = 0; index < presets.size(); ++index) {
        const PresetItem& preset = presets[index];
        const std::optional<QString> photoKey =
            photoKeys && index < photoKeys->size() ? (*photoKeys)[index] : std::nullopt;
        if (!first)
            out.append(',');
        first = false;
        out.append("{\"name\":");
        appendJsonString(out, preset.name.toUtf8());
        out.append(",\"description\":");
        appendText(out, preset.description);
        out.append(",\"backgroundColorValue\":");
        // Wrapped in Json so that the number prints exactly as toJson's result would.
        appendJson(out, Json(preset.backgroundColorValue));
        out.append(",\"shapesJson\":[");
        for (size_t i = 0; i < preset.shapesJson.size(); ++i) {
            if (i)
                out.append(',');
            appendJson(out, preset.shapesJson[i]);
        }
        out.append("],\"backgroundImageB64\":");
        // With a key the image is written as null, even if the preset holds one, and the key
        // follows in a member of its own. fromJson does not read backgroundImageKey, so a preset
        // read back from this text has no image until the caller looks the key up.
        if (photoKey) {
            out.append("null,\"backgroundImageKey\":");
            appendText(out, photoKey);
        } else {
            appendText(out, preset.backgroundImageB64);
        }
        out.append(",\"backgroundImagePath\":");
        appendText(out, preset.backgroundImagePath);
        out.append(",\"thumbnailB64\":");
        appendText(out, preset.thumbnailB64);
        out.append(",\"canvasWidth\":");
        appendNumber(out, preset.canvasWidth);
        out.append(",\"canvasHeight\":");
        appendNumber(out, preset.canvasHeight);
        out.append(preset.showGrid ? ",\"showGrid\":true" : ",\"showGrid\":false");
        out.append(preset.snapToGrid ? ",\"snapToGrid\":true" : ",\"snapToGrid\":false");
        out.append(",\"gridSize\":");
        appendJson(out, Json(preset.gridSize));
        // The last member also closes the object, so a member added after it has to take over the
        // brace.
        out.append(preset.isTemplate ? ",\"isTemplate\":true}" : ",\"isTemplate\":false}");
    }
    out.append(']');
    return out;
}
