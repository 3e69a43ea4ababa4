#include "services/png_encoder.h"

#include "services/run_deflate.h"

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
