/*
 * Converts one marker to and from its stored JSON object. Reading is strict about type, place,
 * size and colour, which throw FormatError when absent or unusable, and lenient about the name and
 * the two flags, which fall back to their defaults. The helpers share one lookup that treats a
 * null value like a missing key.
 */
#include "models/shape_item.h"

namespace {

const Json& requireMember(const Json& json, const char* key)
{
    const auto it = json.find(key);
    if (it == json.end() || it->is_null())
        throw FormatError(std::string("Marcador sem o campo \"") + key + "\"");
    return *it;
}

double requireNumber(const Json& json, const char* key)
{
    const Json& value = requireMember(json, key);
    if (!value.is_number())
        throw FormatError(std::string("Campo \"") + key + "\" do marcador não é um número");
    return value.get<double>();
}

// A missing key, a null or a value of another type, such as 1 or "true", reads as false, so a flag
// never rejects a marker.
bool optionalBool(const Json& json, const char* key)
{
    const auto it = json.find(key);
    return it != json.end() && it->is_boolean() && it->get<bool>();
}

} // namespace

Json ShapeItem::toJson() const
{
    Json json = Json::object();
    json["type"] = static_cast<int>(type);
    json["x"] = static_cast<double>(position.x());
    json["y"] = static_cast<double>(position.y());
    json["size"] = size;
    json["color"] = color;
    if (customName)
        json["customName"] = toStdUtf8(*customName);
    else
        json["customName"] = nullptr;
    json["isLocked"] = isLocked;
    json["isHidden"] = isHidden;
    return json;
}

ShapeItem ShapeItem::fromJson(const Json& json)
{
    if (!json.is_object())
        throw FormatError("Marcador não é um objeto JSON");

    const Json& typeValue = requireMember(json, "type");
    if (!typeValue.is_number())
        throw FormatError("Campo \"type\" do marcador não é um número");
    // A value written as 2.0 is a number but not an integer, so it is rejected here rather than
    // truncated to a kind.
    if (!typeValue.is_number_integer())
        throw FormatError("Campo \"type\" do marcador não é um inteiro");
    // An unsigned value is compared with the count in 64 bits before the cast, so one too large
    // for long long never reaches it: 6 stops here, while -1 takes the signed branch and is
    // refused by shapeTypeFromIndex.
    const auto type = typeValue.is_number_unsigned()
                          ? (typeValue.get<uint64_t>() < kShapeTypeCount
                                 ? shapeTypeFromIndex(static_cast<long long>(typeValue.get<uint64_t>()))
                                 : std::nullopt)
                          : shapeTypeFromIndex(typeValue.get<int64_t>());
    if (!type)
        throw FormatError("Tipo de marcador desconhecido: " + typeValue.dump());

    ShapeItem item;
    item.type = *type;
    const double x = requireNumber(json, "x");
    const double y = requireNumber(json, "y");
    item.position = QPointF(x, y);
    item.size = requireNumber(json, "size");

    const Json& colorValue = requireMember(json, "color");
    if (!colorValue.is_number())
        throw FormatError("Campo \"color\" do marcador não é um número");
    const auto color = jsonNumberToArgb(colorValue);
    if (!color)
        throw FormatError("Campo \"color\" do marcador não é uma cor");
    item.color = *color;

    const auto name = json.find("customName");
    if (name != json.end() && name->is_string())
        item.customName = fromStdUtf8(name->get<std::string>());

    item.isLocked = optionalBool(json, "isLocked");
    item.isHidden = optionalBool(json, "isHidden");
    return item;
}
