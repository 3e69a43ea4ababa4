#include "models/preset_item.h"

#include <algorithm>
#include <cmath>

namespace {

const Json* member(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return nullptr;
    return &*it;
}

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
    return fromStdUtf8(value->get<std::string>());
}

std::optional<double> optionalNumber(const Json& json, const char* key)
{
    const Json* value = member(json, key);
    if (!value)
        return std::nullopt;
    if (!value->is_number())
        typeError(key, "um número");
    return value->get<double>();
}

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

Json numberOrNull(const std::optional<double>& number)
{
    return number ? Json(*number) : Json(nullptr);
}

} // namespace

Json PresetItem::toJson() const
{
    Json json = Json::object();
    json["name"] = toStdUtf8(name);
    json["description"] = textOrNull(description);
    json["backgroundColorValue"] = backgroundColorValue;
    json["shapesJson"] = Json::array();
    for (const Json& shape : shapesJson)
        json["shapesJson"].push_back(shape);
    json["backgroundImageB64"] = textOrNull(backgroundImageB64);
    json["backgroundImagePath"] = textOrNull(backgroundImagePath);
    json["thumbnailB64"] = textOrNull(thumbnailB64);
    json["canvasWidth"] = numberOrNull(canvasWidth);
    json["canvasHeight"] = numberOrNull(canvasHeight);
    json["showGrid"] = showGrid;
    json["snapToGrid"] = snapToGrid;
    json["gridSize"] = gridSize;
    json["isTemplate"] = isTemplate;
    return json;
}

PresetItem PresetItem::fromJson(const Json& json)
{
    if (!json.is_object())
        throw FormatError("Preset não é um objeto JSON");

    PresetItem item;
    if (auto name = optionalText(json, "name"))
        item.name = *name;
    item.description = optionalText(json, "description");

    if (const Json* color = member(json, "backgroundColorValue")) {
        if (!color->is_number())
            typeError("backgroundColorValue", "um número");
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
            if (!element.is_object())
                typeError("shapesJson", "uma lista de objetos");
            item.shapesJson.push_back(element);
        }
    }

    item.backgroundImageB64 = optionalText(json, "backgroundImageB64");
    item.backgroundImagePath = optionalText(json, "backgroundImagePath");
    item.thumbnailB64 = optionalText(json, "thumbnailB64");
    item.canvasWidth = optionalNumber(json, "canvasWidth");
    item.canvasHeight = optionalNumber(json, "canvasHeight");
    item.showGrid = boolOrFalse(json, "showGrid");
    item.snapToGrid = boolOrFalse(json, "snapToGrid");
    const double grid = optionalNumber(json, "gridSize").value_or(16.0);
    item.gridSize = std::isnan(grid) ? 16.0 : std::clamp(grid, 4.0, 200.0);
    item.isTemplate = boolOrFalse(json, "isTemplate");
    return item;
}
