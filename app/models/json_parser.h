#pragma once

#include "models/json_helpers.h"

#include <optional>
#include <string_view>

// Strict JSON text (RFC 8259, UTF-8, an optional leading byte order mark) to
// a Json value, with the same results as nlohmann's own parser: integers
// without sign as unsigned, with a minus sign as signed, either one out of
// range and numbers with a fraction or exponent as doubles; a double that
// overflows is an error; a repeated object key keeps its first place and its
// last value. Nothing on any error or when arrays and objects nest deeper than
// `maxDepth`.
//
// Made for long texts: runs of plain string bytes are copied in bulk, so a
// megabyte of Base64 costs about a memory copy, and objects with many keys
// find repeated keys through a hash index instead of a scan per key.
std::optional<Json> parseJsonText(std::string_view text, int maxDepth);

// Whether any of the eight bytes at `p` is one a JSON string cannot hold as
// it is: a control character, a quote or a backslash (bytes from 0x80 up are
// not). For scanning long strings eight bytes at a time.
bool jsonEscapeNeededIn8(const char* p);
