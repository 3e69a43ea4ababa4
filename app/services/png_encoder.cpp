#include "services/png_encoder.h"

#include <QtEndian>

#include <zlib.h>

// SSE2 is part of every x86-64 processor; QB_NO_SIMD builds the plain loops.
#if !defined(QB_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define QB_SSE2 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// zlib settings for the filtered rows. The filters turn flat areas into runs
// of zeros; run-length matching (distance one) finds those at the speed of
// level 1 and, on rendered scenes, gives smaller files than level 6.
constexpr int kDeflateLevel = 1;
constexpr int kDeflateStrategy = Z_RLE;
// A small hash table: run-length matching does not use it, but zlib
// re-bases it whenever the window slides, and that cost grows with its size.
constexpr int kDeflateMemLevel = 5;

constexpr int kOutBytes = 64 * 1024;
// The compressed stream goes out in IDAT chunks of about this size.
constexpr qsizetype kIdatChunkBytes = 1024 * 1024;

inline int paethPredictor(int a, int b, int c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

inline unsigned cost(uchar filtered)
{
    return static_cast<unsigned>(std::abs(static_cast<int>(static_cast<signed char>(filtered))));
}

#if defined(QB_SSE2)
// Sixteen bytes at a time: the filtered bytes and the sum of their costs.
inline __m128i load16(const uchar* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

inline void store16(uchar* p, __m128i v)
{
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Adds the costs (|v| with v read as signed) of 16 bytes to two 64-bit lanes.
inline __m128i addCosts(__m128i sums, __m128i v)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i magnitude = _mm_min_epu8(v, _mm_sub_epi8(zero, v));
    return _mm_add_epi64(sums, _mm_sad_epu8(magnitude, zero));
}

inline unsigned totalCosts(__m128i sums)
{
    return static_cast<unsigned>(_mm_cvtsi128_si32(sums) + _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
}

inline __m128i abs16(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

// Paeth predictions for eight 16-bit lanes.
inline __m128i paeth8(__m128i a, __m128i b, __m128i c)
{
    const __m128i pa = abs16(_mm_sub_epi16(b, c));
    const __m128i pb = abs16(_mm_sub_epi16(a, c));
    const __m128i pc = abs16(_mm_sub_epi16(_mm_add_epi16(a, b), _mm_add_epi16(c, c)));
    const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
    const __m128i useC = _mm_cmpgt_epi16(pb, pc);
    const __m128i bOrC = _mm_or_si128(_mm_and_si128(useC, c), _mm_andnot_si128(useC, b));
    return _mm_or_si128(_mm_and_si128(notA, bOrC), _mm_andnot_si128(notA, a));
}
#endif

// Adler-32 of the bytes, continuing from `adler`; the same value as zlib's
// adler32(), computed sixteen bytes at a time where SSE2 is available.
uLong updateAdler32(uLong adler, const uchar* data, size_t length)
{
#if defined(QB_SSE2)
    constexpr quint64 kBase = 65521;
    // The largest multiple of 16 for which the 32-bit sums cannot overflow
    // before the modulo (zlib's NMAX is 5552).
    constexpr size_t kBlock = 5552 / 16 * 16;
    quint64 s1 = adler & 0xFFFF;
    quint64 s2 = (adler >> 16) & 0xFFFF;
    const __m128i zero = _mm_setzero_si128();
    const __m128i weightsLow = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i weightsHigh = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (length >= 16) {
        const size_t block = std::min(length, kBlock) & ~size_t(15);
        // For each 16-byte chunk: earlier chunks' byte sums (for s2), the
        // chunk's byte sum, and its bytes weighted 16 down to 1.
        __m128i previous = zero;
        __m128i sums = zero;
        __m128i weighted = zero;
        for (size_t i = 0; i < block; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            previous = _mm_add_epi32(previous, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpacklo_epi8(bytes, zero), weightsLow));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_unpackhi_epi8(bytes, zero), weightsHigh));
        }
        alignas(16) quint32 lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), previous);
        const quint64 previousTotal = quint64(lanes[0]) + lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), sums);
        const quint64 sumTotal = quint64(lanes[0]) + lanes[2];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), weighted);
        const quint64 weightedTotal = quint64(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
        s2 = (s2 + block * s1 + 16 * previousTotal + weightedTotal) % kBase;
        s1 = (s1 + sumTotal) % kBase;
        data += block;
        length -= block;
    }
    adler = static_cast<uLong>((s2 << 16) | s1);
#endif
    return length > 0 ? adler32(adler, data, static_cast<uInt>(length)) : adler;
}

// Chooses a filter for each row with the usual heuristic: the smallest sum
// of the filtered bytes taken as signed values. The result is deterministic
// per row, which lets a piece rebuild the bytes that precede it.
class RowFilter {
public:
    RowFilter(int rowBytes, int bpp) : m_rowBytes(rowBytes), m_bpp(bpp)
    {
        for (auto& candidate : m_candidates)
            candidate.resize(static_cast<size_t>(rowBytes) + 1);
    }

    // Returns the filter-type byte followed by the filtered row (rowBytes + 1
    // bytes), valid until the next call. `prev` is null for the first row.
    const uchar* filter(const uchar* cur, const uchar* prev)
    {
        if (!prev) {
            // Up, Average and Paeth reduce to None and Sub on the first row.
            const unsigned sub = filterSub(cur, m_candidates[1].data());
            const unsigned none = filterNone(cur, m_candidates[0].data());
            return none < sub ? m_candidates[0].data() : m_candidates[1].data();
        }
        unsigned best = filterUp(cur, prev, m_candidates[2].data());
        int bestIndex = 2;
        auto consider = [&](unsigned sum, int index) {
            if (sum < best) {
                best = sum;
                bestIndex = index;
            }
        };
        if (best != 0)
            consider(filterSub(cur, m_candidates[1].data()), 1);
        if (best != 0)
            consider(filterPaeth(cur, prev, m_candidates[4].data()), 4);
        if (best != 0)
            consider(filterAverage(cur, prev, m_candidates[3].data()), 3);
        if (best != 0)
            consider(filterNone(cur, m_candidates[0].data()), 0);
        return m_candidates[bestIndex].data();
    }

private:
    // Each filter writes its type byte and the filtered row after it, and
    // returns the heuristic cost. The first `bpp` bytes have no left
    // neighbour; the vector loops start after them.
    unsigned filterNone(const uchar* cur, uchar* out) const
    {
        out[0] = 0;
        ++out;
        unsigned sum = 0;
        int i = 0;
#if defined(QB_SSE2)
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= m_rowBytes; i += 16) {
            const __m128i v = load16(cur + i);
            store16(out + i, v);
            sums = addCosts(sums, v);
        }
        sum = totalCosts(sums);
#endif
        for (; i < m_rowBytes; ++i) {
            out[i] = cur[i];
            sum += cost(cur[i]);
        }
        return sum;
    }

    unsigned filterSub(const uchar* cur, uchar* out) const
    {
        out[0] = 1;
        ++out;
        unsigned sum = 0;
        int i = 0;
        for (; i < std::min(m_bpp, m_rowBytes); ++i) {
            out[i] = cur[i];
            sum += cost(cur[i]);
        }
#if defined(QB_SSE2)
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= m_rowBytes; i += 16) {
            const __m128i v = _mm_sub_epi8(load16(cur + i), load16(cur + i - m_bpp));
            store16(out + i, v);
            sums = addCosts(sums, v);
        }
        sum += totalCosts(sums);
#endif
        for (; i < m_rowBytes; ++i) {
            out[i] = static_cast<uchar>(cur[i] - cur[i - m_bpp]);
            sum += cost(out[i]);
        }
        return sum;
    }

    unsigned filterUp(const uchar* cur, const uchar* prev, uchar* out) const
    {
        out[0] = 2;
        ++out;
        unsigned sum = 0;
        int i = 0;
#if defined(QB_SSE2)
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= m_rowBytes; i += 16) {
            const __m128i v = _mm_sub_epi8(load16(cur + i), load16(prev + i));
            store16(out + i, v);
            sums = addCosts(sums, v);
        }
        sum = totalCosts(sums);
#endif
        for (; i < m_rowBytes; ++i) {
            out[i] = static_cast<uchar>(cur[i] - prev[i]);
            sum += cost(out[i]);
        }
        return sum;
    }

    unsigned filterAverage(const uchar* cur, const uchar* prev, uchar* out) const
    {
        out[0] = 3;
        ++out;
        unsigned sum = 0;
        int i = 0;
        for (; i < std::min(m_bpp, m_rowBytes); ++i) {
            out[i] = static_cast<uchar>(cur[i] - (prev[i] >> 1));
            sum += cost(out[i]);
        }
#if defined(QB_SSE2)
        const __m128i one = _mm_set1_epi8(1);
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= m_rowBytes; i += 16) {
            const __m128i left = load16(cur + i - m_bpp);
            const __m128i up = load16(prev + i);
            // _mm_avg_epu8 rounds up; the filter's average rounds down.
            const __m128i average =
                _mm_sub_epi8(_mm_avg_epu8(left, up), _mm_and_si128(_mm_xor_si128(left, up), one));
            const __m128i v = _mm_sub_epi8(load16(cur + i), average);
            store16(out + i, v);
            sums = addCosts(sums, v);
        }
        sum += totalCosts(sums);
#endif
        for (; i < m_rowBytes; ++i) {
            out[i] = static_cast<uchar>(cur[i] - ((cur[i - m_bpp] + prev[i]) >> 1));
            sum += cost(out[i]);
        }
        return sum;
    }

    unsigned filterPaeth(const uchar* cur, const uchar* prev, uchar* out) const
    {
        out[0] = 4;
        ++out;
        unsigned sum = 0;
        int i = 0;
        for (; i < std::min(m_bpp, m_rowBytes); ++i) {
            out[i] = static_cast<uchar>(cur[i] - prev[i]);
            sum += cost(out[i]);
        }
#if defined(QB_SSE2)
        const __m128i zero = _mm_setzero_si128();
        __m128i sums = _mm_setzero_si128();
        for (; i + 16 <= m_rowBytes; i += 16) {
            const __m128i a = load16(cur + i - m_bpp);
            const __m128i b = load16(prev + i);
            const __m128i c = load16(prev + i - m_bpp);
            const __m128i low =
                paeth8(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
            const __m128i high =
                paeth8(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
            const __m128i v = _mm_sub_epi8(load16(cur + i), _mm_packus_epi16(low, high));
            store16(out + i, v);
            sums = addCosts(sums, v);
        }
        sum += totalCosts(sums);
#endif
        for (; i < m_rowBytes; ++i) {
            out[i] = static_cast<uchar>(cur[i] - paethPredictor(cur[i - m_bpp], prev[i], prev[i - m_bpp]));
            sum += cost(out[i]);
        }
        return sum;
    }

    int m_rowBytes;
    int m_bpp;
    std::array<std::vector<uchar>, 5> m_candidates;
};

char zlibHeaderFlags()
{
    // FLEVEL for the compression level, with FCHECK making the header a
    // multiple of 31.
    if (kDeflateLevel <= 1)
        return 0x01;
    if (kDeflateLevel <= 5)
        return 0x5E;
    if (kDeflateLevel == 6 || kDeflateLevel == Z_DEFAULT_COMPRESSION)
        return static_cast<char>(0x9C);
    return static_cast<char>(0xDA);
}

QByteArray bigEndian32(quint32 value)
{
    char bytes[4];
    qToBigEndian(value, bytes);
    return QByteArray(bytes, 4);
}

// Deflate of filtered rows made of long runs (flat rendered areas), written
// here rather than by zlib: the same greedy run-length matching as zlib's
// Z_RLE (a literal, then matches at distance one for the bytes that repeat
// it), found sixteen bytes at a time, in dynamic Huffman blocks of up to
// kRunBlockTokens tokens each with codes built from the block's own counts.
// A band whose bytes do not fall into runs goes to zlib instead.
namespace rundeflate {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr size_t kRunBlockTokens = 1 << 16;
// Bands averaging fewer filtered bytes than this per token are left to zlib,
// whose hash-free matching and smaller blocks suit them as well.
constexpr size_t kMinBytesPerToken = 8;
constexpr quint32 kMatchFlag = 0x10000; // token: a match of (token & 0xFFFF) bytes

constexpr int kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                 31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr int kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr int kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// Length (3..258) to its symbol index (0..28, symbol 257 + index).
struct LengthTable {
    std::array<quint8, kMaxMatch + 1> index{};
    constexpr LengthTable()
    {
        for (int i = 0; i < 29; ++i)
            for (int length = kLengthBase[i]; length <= kMaxMatch && (i == 28 || length < kLengthBase[i + 1]);
                 ++length)
                index[static_cast<size_t>(length)] = static_cast<quint8>(i);
    }
};
constexpr LengthTable kLengths;

// Bytes equal to `value` from `data` on, at most `limit`.
inline size_t runLength(const uchar* data, size_t limit, uchar value)
{
    size_t n = 0;
#if defined(QB_SSE2)
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(value));
    while (n + 16 <= limit) {
        const int equal = _mm_movemask_epi8(_mm_cmpeq_epi8(load16(data + n), wanted));
        if (equal != 0xFFFF)
            return n + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(~equal & 0xFFFF)));
        n += 16;
    }
#endif
    while (n < limit && data[n] == value)
        ++n;
    return n;
}

// Greedy run-length tokens of `data`; false (tokens incomplete) as soon as
// there are more than `maxTokens`.
bool tokenize(const uchar* data, size_t size, std::vector<quint32>& tokens, size_t maxTokens)
{
    tokens.clear();
    size_t i = 0;
    while (i < size) {
        const uchar value = data[i++];
        tokens.push_back(value);
        size_t run = runLength(data + i, size - i, value);
        while (run >= static_cast<size_t>(kMinMatch)) {
            const size_t length = std::min<size_t>(run, kMaxMatch);
            tokens.push_back(kMatchFlag | static_cast<quint32>(length));
            i += length;
            run -= length;
        }
        if (tokens.size() > maxTokens)
            return false;
    }
    return true;
}

// Code lengths of at most `limit` bits for the symbols counted in `freq`
// (a complete prefix code: at least two symbols get a length).
void huffmanLengths(std::vector<quint32> freq, int limit, std::vector<quint8>& lengths)
{
    const size_t n = freq.size();
    lengths.assign(n, 0);
    std::vector<int> used;
    for (size_t i = 0; i < n; ++i)
        if (freq[i] > 0)
            used.push_back(static_cast<int>(i));
    // A prefix code needs two symbols; a second, never used, makes it complete.
    for (size_t i = 0; used.size() < 2 && i < n; ++i) {
        if (freq[i] == 0) {
            freq[i] = 1;
            used.push_back(static_cast<int>(i));
        }
    }
    std::sort(used.begin(), used.end(),
              [&](int a, int b) { return freq[a] != freq[b] ? freq[a] < freq[b] : a < b; });
    // Huffman tree over the sorted leaves (two queues), then the depth of each.
    const size_t leaves = used.size();
    std::vector<quint64> weight(2 * leaves);
    std::vector<int> parent(2 * leaves, -1);
    for (size_t i = 0; i < leaves; ++i)
        weight[i] = freq[used[i]];
    size_t nextLeaf = 0, nextNode = leaves, made = leaves;
    auto takeSmallest = [&]() {
        if (nextLeaf < leaves && (nextNode >= made || weight[nextLeaf] <= weight[nextNode]))
            return nextLeaf++;
        return nextNode++;
    };
    while (made < 2 * leaves - 1) {
        const size_t a = takeSmallest();
        const size_t b = takeSmallest();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<int>(made);
        ++made;
    }
    std::vector<int> depth(2 * leaves - 1, 0);
    for (size_t node = 2 * leaves - 1; node-- > 0;)
        depth[node] = parent[node] < 0 ? 0 : depth[static_cast<size_t>(parent[node])] + 1;
    // Lengths per count, folded into `limit` bits with the prefix code kept
    // complete; the most frequent symbols get the shortest codes.
    std::vector<int> count(std::max<size_t>(static_cast<size_t>(limit) + 1, 64), 0);
    for (size_t i = 0; i < leaves; ++i)
        ++count[static_cast<size_t>(std::min<int>(depth[i], 63))];
    for (size_t d = static_cast<size_t>(limit) + 1; d < count.size(); ++d) {
        count[static_cast<size_t>(limit)] += count[d];
        count[d] = 0;
    }
    quint64 total = 0;
    for (int d = limit; d > 0; --d)
        total += static_cast<quint64>(count[static_cast<size_t>(d)]) << (limit - d);
    while (total != (quint64(1) << limit)) {
        --count[static_cast<size_t>(limit)];
        for (int d = limit - 1; d > 0; --d) {
            if (count[static_cast<size_t>(d)] > 0) {
                --count[static_cast<size_t>(d)];
                count[static_cast<size_t>(d + 1)] += 2;
                break;
            }
        }
        --total;
    }
    size_t leaf = leaves; // from the most frequent down
    for (int d = 1; d <= limit; ++d)
        for (int k = 0; k < count[static_cast<size_t>(d)]; ++k)
            lengths[static_cast<size_t>(used[--leaf])] = static_cast<quint8>(d);
}

// Canonical codes for `lengths`, bit-reversed for the LSB-first stream.
std::vector<quint16> canonicalCodes(const std::vector<quint8>& lengths)
{
    int count[16] = {};
    for (const quint8 l : lengths)
        ++count[l];
    count[0] = 0;
    int next[16] = {};
    int code = 0;
    for (int bits = 1; bits < 16; ++bits) {
        code = (code + count[bits - 1]) << 1;
        next[bits] = code;
    }
    std::vector<quint16> codes(lengths.size(), 0);
    for (size_t i = 0; i < lengths.size(); ++i) {
        const int l = lengths[i];
        if (l == 0)
            continue;
        int value = next[l]++;
        int reversed = 0;
        for (int b = 0; b < l; ++b) {
            reversed = (reversed << 1) | (value & 1);
            value >>= 1;
        }
        codes[i] = static_cast<quint16>(reversed);
    }
    return codes;
}

class BitWriter {
public:
    explicit BitWriter(QByteArray& out) : m_out(out) {}
    void put(quint32 value, int bits)
    {
        m_acc |= static_cast<quint64>(value) << m_bits;
        m_bits += bits;
        if (m_bits >= 32) {
            char bytes[4];
            qToLittleEndian(static_cast<quint32>(m_acc), bytes);
            m_out.append(bytes, 4);
            m_acc >>= 32;
            m_bits -= 32;
        }
    }
    // Pads with zero bits to the next byte and writes what is pending.
    void align()
    {
        while (m_bits > 0) {
            m_out.append(static_cast<char>(m_acc & 0xFF));
            m_acc >>= 8;
            m_bits = std::max(m_bits - 8, 0);
        }
        m_acc = 0;
    }

private:
    QByteArray& m_out;
    quint64 m_acc = 0;
    int m_bits = 0;
};

// One dynamic Huffman block of `tokens`.
void writeBlock(BitWriter& out, const quint32* tokens, size_t count, bool final)
{
    std::vector<quint32> litFreq(286, 0);
    bool anyMatch = false;
    for (size_t i = 0; i < count; ++i) {
        const quint32 t = tokens[i];
        if (t & kMatchFlag) {
            ++litFreq[257 + kLengths.index[t & 0xFFFF]];
            anyMatch = true;
        } else {
            ++litFreq[t];
        }
    }
    litFreq[256] = 1;
    std::vector<quint8> litLengths;
    huffmanLengths(litFreq, 15, litLengths);
    const std::vector<quint16> litCodes = canonicalCodes(litLengths);
    int litCount = 286;
    while (litCount > 257 && litLengths[static_cast<size_t>(litCount - 1)] == 0)
        --litCount;
    // One distance code (distance one) of one bit, used or not.
    const int distCount = 1;
    (void)anyMatch;

    // The code lengths, run-length coded with symbols 16, 17 and 18.
    std::vector<quint8> all(litLengths.begin(), litLengths.begin() + litCount);
    all.push_back(1);
    struct Coded {
        quint8 symbol;
        quint8 extra;
    };
    std::vector<Coded> coded;
    for (size_t i = 0; i < all.size();) {
        const quint8 l = all[i];
        size_t run = 1;
        while (i + run < all.size() && all[i + run] == l)
            ++run;
        size_t left = run;
        if (l == 0) {
            while (left >= 11) {
                const size_t n = std::min<size_t>(left, 138);
                coded.push_back({18, static_cast<quint8>(n - 11)});
                left -= n;
            }
            if (left >= 3) {
                coded.push_back({17, static_cast<quint8>(left - 3)});
                left = 0;
            }
        } else {
            coded.push_back({l, 0});
            --left;
            while (left >= 3) {
                const size_t n = std::min<size_t>(left, 6);
                coded.push_back({16, static_cast<quint8>(n - 3)});
                left -= n;
            }
        }
        for (; left > 0; --left)
            coded.push_back({l, 0});
        i += run;
    }
    std::vector<quint32> clFreq(19, 0);
    for (const Coded& c : coded)
        ++clFreq[c.symbol];
    std::vector<quint8> clLengths;
    huffmanLengths(clFreq, 7, clLengths);
    const std::vector<quint16> clCodes = canonicalCodes(clLengths);
    int clCount = 19;
    while (clCount > 4 && clLengths[static_cast<size_t>(kCodeLengthOrder[clCount - 1])] == 0)
        --clCount;

    out.put(final ? 1 : 0, 1);
    out.put(2, 2); // dynamic Huffman codes
    out.put(static_cast<quint32>(litCount - 257), 5);
    out.put(static_cast<quint32>(distCount - 1), 5);
    out.put(static_cast<quint32>(clCount - 4), 4);
    for (int i = 0; i < clCount; ++i)
        out.put(clLengths[static_cast<size_t>(kCodeLengthOrder[i])], 3);
    for (const Coded& c : coded) {
        out.put(clCodes[c.symbol], clLengths[c.symbol]);
        if (c.symbol == 16)
            out.put(c.extra, 2);
        else if (c.symbol == 17)
            out.put(c.extra, 3);
        else if (c.symbol == 18)
            out.put(c.extra, 7);
    }
    for (size_t i = 0; i < count; ++i) {
        const quint32 t = tokens[i];
        if (t & kMatchFlag) {
            const int length = static_cast<int>(t & 0xFFFF);
            const int index = kLengths.index[static_cast<size_t>(length)];
            out.put(litCodes[static_cast<size_t>(257 + index)], litLengths[static_cast<size_t>(257 + index)]);
            if (kLengthExtra[index] > 0)
                out.put(static_cast<quint32>(length - kLengthBase[index]), kLengthExtra[index]);
            out.put(0, 1); // distance one
        } else {
            out.put(litCodes[t], litLengths[t]);
        }
    }
    out.put(litCodes[256], litLengths[256]);
}

// The tokens as deflate blocks appended to `out`, ending on a byte boundary:
// with the final block when `final`, else with an empty stored block (as
// zlib's sync flush ends).
void writeTokens(const std::vector<quint32>& tokens, bool final, QByteArray& out)
{
    BitWriter bits(out);
    for (size_t start = 0; start < tokens.size(); start += kRunBlockTokens) {
        const size_t count = std::min(kRunBlockTokens, tokens.size() - start);
        writeBlock(bits, tokens.data() + start, count, final && start + count == tokens.size());
    }
    if (!final) {
        bits.put(0, 3); // not final, stored
        bits.align();
        out.append("\x00\x00\xFF\xFF", 4);
    } else {
        bits.align();
    }
}

} // namespace rundeflate

} // namespace

struct FilteredRowCompressor::State {
    State(int rowBytes, int bpp) : filter(rowBytes, bpp) {}
    RowFilter filter;
    z_stream stream{};
    std::vector<uchar> out;
    std::vector<uchar> feed;
    std::vector<quint32> tokens;
};

FilteredRowCompressor::FilteredRowCompressor(int width, int bytesPerPixel)
    : m_rowBytes(std::max(width, 0) * bytesPerPixel), m_state(std::make_unique<State>(m_rowBytes, bytesPerPixel))
{
    std::memset(&m_state->stream, 0, sizeof(m_state->stream));
    if (deflateInit2(&m_state->stream, kDeflateLevel, Z_DEFLATED, -15, kDeflateMemLevel, kDeflateStrategy) != Z_OK)
        throw std::bad_alloc();
    m_state->out.resize(kOutBytes);
}

FilteredRowCompressor::~FilteredRowCompressor()
{
    deflateEnd(&m_state->stream);
}

DeflatedRows FilteredRowCompressor::compress(const uchar* rows, qsizetype stride, int count, const uchar* previous,
                                             bool last)
{
    DeflatedRows piece;
    const size_t filteredBytes = static_cast<size_t>(m_rowBytes) + 1;
    // The run's rows filtered, all of them: the run-length coder looks at
    // the whole before it chooses.
    std::vector<uchar>& feed = m_state->feed;
    feed.resize(filteredBytes * static_cast<size_t>(std::max(count, 0)));
    const uchar* above = previous;
    for (int y = 0; y < count; ++y) {
        const uchar* row = rows + y * stride;
        const uchar* filtered = m_state->filter.filter(row, above);
        std::memcpy(feed.data() + static_cast<size_t>(y) * filteredBytes, filtered, filteredBytes);
        above = row;
    }
    piece.adler = static_cast<quint32>(updateAdler32(piece.adler, feed.data(), feed.size()));
    piece.length = static_cast<qint64>(feed.size());

    if (!feed.empty() && rundeflate::tokenize(feed.data(), feed.size(), m_state->tokens,
                                              feed.size() / rundeflate::kMinBytesPerToken)) {
        rundeflate::writeTokens(m_state->tokens, last, piece.data);
        return piece;
    }

    z_stream& stream = m_state->stream;
    if (deflateReset(&stream) != Z_OK)
        throw std::bad_alloc();
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    stream.next_in = feed.data();
    stream.avail_in = static_cast<uInt>(feed.size());
    for (;;) {
        stream.next_out = m_state->out.data();
        stream.avail_out = static_cast<uInt>(m_state->out.size());
        const int result = deflate(&stream, flush);
        if (result == Z_STREAM_ERROR)
            throw std::bad_alloc();
        const size_t produced = m_state->out.size() - stream.avail_out;
        if (produced > 0)
            piece.data.append(reinterpret_cast<const char*>(m_state->out.data()),
                              static_cast<qsizetype>(produced));
        if (result == Z_STREAM_END || result == Z_BUF_ERROR)
            break;
        if (stream.avail_out != 0 && stream.avail_in == 0)
            break;
    }
    return piece;
}

QByteArray ZlibStreamJoiner::header()
{
    QByteArray bytes;
    bytes.append(0x78);
    bytes.append(zlibHeaderFlags());
    return bytes;
}

void ZlibStreamJoiner::add(const DeflatedRows& piece)
{
    m_adler = static_cast<quint32>(adler32_combine(m_adler, piece.adler, static_cast<z_off_t>(piece.length)));
}

QByteArray ZlibStreamJoiner::trailer() const
{
    return bigEndian32(m_adler);
}

void packRgbRow(const QRgb* pixels, int width, uchar* out)
{
    int x = 0;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    // Four pixels (0xAARRGGBB) as three words of R G B bytes.
    for (; x + 4 <= width; x += 4, out += 12) {
        const quint32 p0 = qbswap(pixels[x]) >> 8; // R G B 0 in memory order
        const quint32 p1 = qbswap(pixels[x + 1]) >> 8;
        const quint32 p2 = qbswap(pixels[x + 2]) >> 8;
        const quint32 p3 = qbswap(pixels[x + 3]) >> 8;
        const quint32 words[3] = {p0 | (p1 << 24), (p1 >> 8) | (p2 << 16), (p2 >> 16) | (p3 << 8)};
        std::memcpy(out, words, sizeof words);
    }
    out -= 3 * x; // indexed by pixel below
#endif
    for (; x < width; ++x) {
        const QRgb p = pixels[x];
        out[3 * x] = static_cast<uchar>(qRed(p));
        out[3 * x + 1] = static_cast<uchar>(qGreen(p));
        out[3 * x + 2] = static_cast<uchar>(qBlue(p));
    }
}

PngStreamWriter::PngStreamWriter(ByteSink sink) : m_sink(std::move(sink)) {}

bool PngStreamWriter::chunk(const char type[4], const QByteArray& data)
{
    QByteArray bytes = bigEndian32(static_cast<quint32>(data.size()));
    bytes.append(type, 4);
    bytes.append(data);
    const uLong crc =
        crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 4), static_cast<uInt>(bytes.size() - 4));
    bytes.append(bigEndian32(static_cast<quint32>(crc)));
    return m_sink(bytes.constData(), bytes.size());
}

bool PngStreamWriter::begin(QSize size, const std::vector<QRgb>& palette)
{
    if (size.isEmpty() || palette.size() > 256)
        return false;
    if (!m_sink("\x89PNG\r\n\x1a\n", 8))
        return false;
    char header[13];
    qToBigEndian(static_cast<quint32>(size.width()), header);
    qToBigEndian(static_cast<quint32>(size.height()), header + 4);
    header[8] = 8;                       // bit depth
    header[9] = palette.empty() ? 2 : 3; // colour type: RGB or indexed
    header[10] = 0;                      // deflate
    header[11] = 0;                      // adaptive filtering
    header[12] = 0;                      // no interlace
    if (!chunk("IHDR", QByteArray(header, sizeof(header))))
        return false;
    if (!palette.empty()) {
        QByteArray entries;
        for (const QRgb colour : palette) {
            entries.append(static_cast<char>(qRed(colour)));
            entries.append(static_cast<char>(qGreen(colour)));
            entries.append(static_cast<char>(qBlue(colour)));
        }
        if (!chunk("PLTE", entries))
            return false;
    }
    m_started = false;
    return true;
}

bool PngStreamWriter::add(const DeflatedRows& piece)
{
    if (!m_started) {
        m_pending = ZlibStreamJoiner::header();
        m_started = true;
    }
    m_joiner.add(piece);
    m_pending.append(piece.data);
    // Few large chunks: each costs twelve bytes.
    if (m_pending.size() < kIdatChunkBytes)
        return true;
    const bool written = chunk("IDAT", m_pending);
    m_pending.clear();
    return written;
}

bool PngStreamWriter::finish()
{
    m_pending.append(m_joiner.trailer());
    const bool written = chunk("IDAT", m_pending) && chunk("IEND", QByteArray());
    m_pending = QByteArray();
    return written;
}
