#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <vector>

// Deflate of filtered rows made of long runs (flat rendered areas), written
// here rather than by zlib: the same greedy run-length matching as zlib's
// Z_RLE (a literal, then matches at distance one for the bytes that repeat
// it), found sixteen bytes at a time, in dynamic Huffman blocks with codes
// built from each block's own counts. A band whose bytes do not fall into
// runs goes to zlib instead.
namespace rundeflate {

// Bands averaging fewer filtered bytes than this per token are left to zlib,
// whose hash-free matching and smaller blocks suit them as well.
inline constexpr size_t kMinBytesPerToken = 8;

// Greedy run-length tokens of `data`; false (tokens incomplete) as soon as
// there are more than `maxTokens`.
bool tokenize(const uchar* data, size_t size, std::vector<quint32>& tokens, size_t maxTokens);

// The tokens as deflate blocks appended to `out`, ending on a byte boundary:
// with the final block when `final`, else with an empty stored block (as
// zlib's sync flush ends).
void writeTokens(const std::vector<quint32>& tokens, bool final, QByteArray& out);

} // namespace rundeflate
