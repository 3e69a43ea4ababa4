#include "models/json_helpers.h"

#include <algorithm>
#include <cmath>

std::string toStdUtf8(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString fromStdUtf8(const std::string& text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::optional<uint32_t> jsonNumberToArgb(const Json& value)
{
    if (value.is_number_unsigned())
        return static_cast<uint32_t>(value.get<uint64_t>());
    if (value.is_number_integer())
        return static_cast<uint32_t>(static_cast<uint64_t>(value.get<int64_t>()));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Truncate, then keep the low 32 bits (two's complement for negatives).
        double m = std::fmod(std::trunc(d), 4294967296.0);
        if (m < 0)
            m += 4294967296.0;
        return static_cast<uint32_t>(m);
    }
    return std::nullopt;
}

std::string dumpPretty(const Json& value)
{
    return value.dump(2, ' ', false, Json::error_handler_t::replace);
}

namespace {

// The deepest nesting of arrays and objects in JSON text, brackets inside
// strings not counted. Stops early once `limit` is exceeded.
int nestingDepth(const std::string& text, int limit)
{
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            if (deepest > limit)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace

std::optional<Json> parseJsonBounded(const std::string& text, int maxDepth)
{
    // The parser itself is iterative, but copying and printing values recurse:
    // refuse absurd nesting up front.
    if (nestingDepth(text, maxDepth) > maxDepth)
        return std::nullopt;
    try {
        return Json::parse(text, nullptr, true, false);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QByteArray> decodeBase64Strict(const QByteArray& text)
{
    const auto result =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}
