/*
 * Turns text between Qt's and the standard library's string types as UTF-8, and wraps JSON and
 * Base64 reading so that bad input comes back as an empty optional. Each function stands alone and
 * keeps no state; the parsing itself is handed to parseJsonText.
 */
#include "models/json_helpers.h"

#include "models/json_parser.h"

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
    // Goes through unsigned 64 bits, so a negative number keeps its two's complement bits: -1
    // gives 0xFFFFFFFF.
    if (value.is_number_integer())
        return static_cast<uint32_t>(static_cast<uint64_t>(value.get<int64_t>()));
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (!std::isfinite(d))
            return std::nullopt;
        // Truncate, then keep the low 32 bits (two's complement for negatives).
        double m = std::fmod(std::trunc(d), 4294967296.0);
        // fmod keeps the sign of its dividend: -1.5 truncates to -1, and adding 2^32 gives
        // 4294967295, or 0xFFFFFFFF.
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

std::optional<Json> parseJsonBounded(std::string_view text, int maxDepth, size_t maxValues)
{
    // Depth is bounded because copying and printing values recurse.
    return parseJsonText(text, maxDepth, maxValues);
}

std::optional<QByteArray> decodeBase64Strict(const QByteArray& text)
{
    const auto result =
        QByteArray::fromBase64Encoding(text, QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return std::nullopt;
    return result.decoded;
}
