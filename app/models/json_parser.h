#pragma once

#include "models/json_helpers.h"

#include <cstdint>
#include <optional>
#include <string_view>

// Strict JSON text (RFC 8259, UTF-8, an optional leading byte order mark) to
// a Json value, with the same results as nlohmann's own parser: integers
// without sign as unsigned, with a minus sign as signed, either one out of
// range and numbers with a fraction or exponent as doubles; a double that
// overflows is an error; a repeated object key keeps its first place and its
// last value. Nothing on any error or when arrays and objects nest deeper than
// `maxDepth`. One difference: an escaped surrogate without its partner
// ("\ud800" alone; valid JSON, but no character) reads as U+FFFD, as
// malformed UTF-8 is read elsewhere, where nlohmann refuses the whole text.
//
// Made for long texts: runs of plain string bytes are copied in bulk, so a
// megabyte of Base64 costs about a memory copy, and objects with many keys
// find repeated keys through a hash index instead of a scan per key.
//
// With `maxValues`, a text holding more values than that (every number,
// string, literal, array and object counts one) is refused as soon as the
// count is passed, so what a text may cost in memory is bounded.
std::optional<Json> parseJsonText(std::string_view text, int maxDepth, size_t maxValues = SIZE_MAX);

// What skimJsonText() found.
struct JsonSkim {
    bool valid = false; // parseJsonText (without a value limit) would read it
    // How many of the elements of the top-level object's member `countedKey`
    // are objects; nothing when there is no such member or it is not an array.
    std::optional<size_t> objectsInMember;
};

// Checks the text as parseJsonText does without keeping it (memory grows with
// the nesting only), counting the objects in one array of the top-level
// object. For telling what is in a text too large to be read whole.
JsonSkim skimJsonText(std::string_view text, int maxDepth, std::string_view countedKey);

// True when every byte sequence is well-formed UTF-8 (RFC 3629).
bool isValidUtf8(std::string_view text);

// Whether any of the eight bytes at `p` is one a JSON string cannot hold as
// it is: a control character, a quote or a backslash (bytes from 0x80 up are
// not). For scanning long strings eight bytes at a time.
bool jsonEscapeNeededIn8(const char* p);
