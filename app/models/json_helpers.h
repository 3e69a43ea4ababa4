#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

using Json = nlohmann::ordered_json;

// A stored form that does not have the expected shape.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string toStdUtf8(const QString& text);
QString fromStdUtf8(const std::string& text);

// The low 32 bits of a JSON number taken as an integer (a floating-point value
// is truncated first), as an ARGB colour. Non-finite numbers give nothing.
std::optional<uint32_t> jsonNumberToArgb(const Json& value);

// Pretty-printed text: two-space indentation, non-ASCII written as is,
// invalid UTF-8 in strings replaced, no trailing newline.
std::string dumpPretty(const Json& value);

// Parses JSON text; nothing on a syntax error, nesting deeper than maxDepth or
// more than maxValues values (see parseJsonText).
std::optional<Json> parseJsonBounded(std::string_view text, int maxDepth = 512, size_t maxValues = SIZE_MAX);

// Standard-alphabet Base64 decoding that rejects malformed input.
std::optional<QByteArray> decodeBase64Strict(const QByteArray& text);
