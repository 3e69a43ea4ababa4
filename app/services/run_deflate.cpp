#include "services/run_deflate.h"

// SSE2 is part of every x86-64 processor; QB_NO_SIMD builds the plain loops.
#if !defined(QB_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define QB_SSE2 1
#include <emmintrin.h>
#endif

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(QB_SSE2)
namespace {

inline __m128i load16(const uchar* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

} // namespace
#endif

namespace rundeflate {

constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 258;
constexpr size_t kRunBlockTokens = 1 << 16;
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
