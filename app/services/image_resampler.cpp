#include "services/image_resampler.h"

#include "services/png_encoder.h"

#include <QThread>

// SSE2 is part of every x86-64 processor; QB_NO_SIMD builds the plain loops.
#if !defined(QB_NO_SIMD) && (defined(__SSE2__) || defined(_M_X64))
#define QB_SSE2 1
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Weights are fixed-point with this many fraction bits, so that each fits a
// signed 16-bit lane (the largest normalised Catmull-Rom weight stays below 1.1).
constexpr int kWeightBits = 14;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kRounding = 1 << (kWeightBits - 1);

double triangle(double x)
{
    x = std::abs(x);
    return x < 1.0 ? 1.0 - x : 0.0;
}

// Keys' cubic convolution with a = -0.5 (Catmull-Rom).
double catmullRom(double x)
{
    constexpr double a = -0.5;
    x = std::abs(x);
    if (x < 1.0)
        return ((a + 2.0) * x - (a + 3.0)) * x * x + 1.0;
    if (x < 2.0)
        return ((a * x - 5.0 * a) * x + 8.0 * a) * x - 4.0 * a;
    return 0.0;
}

// For each output position along one axis: the first source index, the
// number of taps and their fixed-point weights (summing exactly to one).
struct AxisTaps {
    std::vector<int> first;
    std::vector<int> count;
    std::vector<int> weights; // `stride` entries per output position
    int stride = 0;
};

AxisTaps computeTaps(int sourceSize, int targetSize, ResampleFilter filter)
{
    const double scale = static_cast<double>(sourceSize) / targetSize;
    const double filterScale = std::max(1.0, scale);
    const double support = (filter == ResampleFilter::bilinear ? 1.0 : 2.0) * filterScale;
    auto kernel = filter == ResampleFilter::bilinear ? triangle : catmullRom;

    AxisTaps taps;
    taps.stride = static_cast<int>(std::ceil(support)) * 2 + 2;
    taps.first.resize(static_cast<size_t>(targetSize));
    taps.count.resize(static_cast<size_t>(targetSize));
    taps.weights.assign(static_cast<size_t>(targetSize) * static_cast<size_t>(taps.stride), 0);

    std::vector<double> real(static_cast<size_t>(taps.stride));
    for (int i = 0; i < targetSize; ++i) {
        // Centres of pixels sit at half-integer coordinates on both sides.
        const double centre = (i + 0.5) * scale;
        int lo = std::max(0, static_cast<int>(std::floor(centre - support - 0.5)));
        int hi = std::min(sourceSize - 1, static_cast<int>(std::ceil(centre + support - 0.5)));
        hi = std::min(hi, lo + taps.stride - 1);

        double sum = 0.0;
        for (int j = lo; j <= hi; ++j) {
            const double w = kernel((j + 0.5 - centre) / filterScale);
            real[static_cast<size_t>(j - lo)] = w;
            sum += w;
        }
        int* weights = taps.weights.data() + static_cast<size_t>(i) * static_cast<size_t>(taps.stride);
        if (sum == 0.0) {
            // Cannot happen with these kernels; fall back to the nearest pixel.
            const int nearest = std::clamp(static_cast<int>(centre), 0, sourceSize - 1);
            taps.first[static_cast<size_t>(i)] = nearest;
            taps.count[static_cast<size_t>(i)] = 1;
            weights[0] = kWeightOne;
            continue;
        }

        // Fixed-point weights whose sum is exactly one, so that a flat area
        // stays exactly flat.
        int total = 0;
        int largest = 0;
        for (int j = lo; j <= hi; ++j) {
            const int k = j - lo;
            weights[k] = static_cast<int>(std::lround(real[static_cast<size_t>(k)] / sum * kWeightOne));
            total += weights[k];
            if (weights[k] > weights[largest])
                largest = k;
        }
        weights[largest] += kWeightOne - total;

        // Drop taps that carry no weight at either end.
        int begin = 0;
        int end = hi - lo + 1;
        while (begin < end - 1 && weights[begin] == 0)
            ++begin;
        while (end - 1 > begin && weights[end - 1] == 0)
            --end;
        if (begin > 0)
            std::memmove(weights, weights + begin, static_cast<size_t>(end - begin) * sizeof(int));
        std::fill(weights + (end - begin), weights + taps.stride, 0);
        taps.first[static_cast<size_t>(i)] = lo + begin;
        taps.count[static_cast<size_t>(i)] = end - begin;
    }
    return taps;
}

inline uchar clampByte(int value)
{
    value >>= kWeightBits;
    return static_cast<uchar>(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// One output row of the vertical pass: the weighted sum of `taps` source rows,
// byte by byte, rounded and clamped to 0..255.
void blendRows(const uchar* const* rows, const int* weights, int taps, int rowBytes, uchar* out,
               std::vector<int>& sums)
{
    int x = 0;
#if defined(QB_SSE2)
    // Pairs of rows are interleaved into 16-bit lanes and multiplied with a
    // pair of weights by _mm_madd_epi16; an odd tap pairs with weight zero.
    __m128i pairs[32];
    const int pairCount = std::min((taps + 1) / 2, 32);
    if ((taps + 1) / 2 <= 32) {
        for (int k = 0; k < pairCount; ++k) {
            const int w0 = weights[2 * k];
            const int w1 = 2 * k + 1 < taps ? weights[2 * k + 1] : 0;
            pairs[k] = _mm_set1_epi32(
                static_cast<int>((static_cast<unsigned>(w1) << 16) | (static_cast<unsigned>(w0) & 0xFFFFu)));
        }
        const __m128i zero = _mm_setzero_si128();
        const __m128i rounding = _mm_set1_epi32(kRounding);
        for (; x + 16 <= rowBytes; x += 16) {
            __m128i acc0 = rounding, acc1 = rounding, acc2 = rounding, acc3 = rounding;
            for (int k = 0; k < pairCount; ++k) {
                const uchar* r0 = rows[2 * k];
                const uchar* r1 = 2 * k + 1 < taps ? rows[2 * k + 1] : r0;
                const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
                const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
                const __m128i low = _mm_unpacklo_epi8(p0, p1);
                const __m128i high = _mm_unpackhi_epi8(p0, p1);
                acc0 = _mm_add_epi32(acc0, _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), pairs[k]));
                acc1 = _mm_add_epi32(acc1, _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), pairs[k]));
                acc2 = _mm_add_epi32(acc2, _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), pairs[k]));
                acc3 = _mm_add_epi32(acc3, _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), pairs[k]));
            }
            acc0 = _mm_srai_epi32(acc0, kWeightBits);
            acc1 = _mm_srai_epi32(acc1, kWeightBits);
            acc2 = _mm_srai_epi32(acc2, kWeightBits);
            acc3 = _mm_srai_epi32(acc3, kWeightBits);
            // Saturating packs clamp to 0..255.
            const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(acc0, acc1), _mm_packs_epi32(acc2, acc3));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), bytes);
        }
    }
#endif
    if (x >= rowBytes)
        return;
    std::fill(sums.begin() + x, sums.begin() + rowBytes, kRounding);
    for (int k = 0; k < taps; ++k) {
        const uchar* in = rows[k];
        const int weight = weights[k];
        for (int i = x; i < rowBytes; ++i)
            sums[static_cast<size_t>(i)] += weight * in[i];
    }
    for (int i = x; i < rowBytes; ++i)
        out[i] = clampByte(sums[static_cast<size_t>(i)]);
}

// One row of the horizontal pass: each output pixel the weighted sum of its
// taps' pixels, channel by channel, rounded and clamped to 0..255.
void blendPixels(const uchar* in, const AxisTaps& taps, int width, uchar* out)
{
    for (int x = 0; x < width; ++x) {
        const int* w = taps.weights.data() + static_cast<size_t>(x) * taps.stride;
        const uchar* p = in + static_cast<size_t>(taps.first[static_cast<size_t>(x)]) * 4;
        const int n = taps.count[static_cast<size_t>(x)];
#if defined(QB_SSE2)
        // Two neighbouring pixels per step: their channels interleaved in
        // 16-bit lanes, multiplied with the pair of weights by _mm_madd_epi16.
        const __m128i zero = _mm_setzero_si128();
        __m128i acc = _mm_set1_epi32(kRounding);
        int k = 0;
        for (; k + 1 < n; k += 2, p += 8) {
            const __m128i two = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
            const __m128i both = _mm_unpacklo_epi8(two, zero);
            const __m128i paired = _mm_unpacklo_epi16(both, _mm_unpackhi_epi64(both, both));
            const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<unsigned>(w[k + 1]) << 16) |
                                                                    (static_cast<unsigned>(w[k]) & 0xFFFFu)));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(paired, weights));
        }
        if (k < n) {
            int last;
            std::memcpy(&last, p, 4);
            const __m128i pixel = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(last), zero), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(pixel, _mm_set1_epi32(w[k] & 0xFFFF)));
        }
        acc = _mm_srai_epi32(acc, kWeightBits);
        const __m128i packed = _mm_packs_epi32(acc, acc);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(packed, packed));
        std::memcpy(out + 4 * x, &bytes, 4);
#else
        int a0 = kRounding, a1 = kRounding, a2 = kRounding, a3 = kRounding;
        for (int k = 0; k < n; ++k, p += 4) {
            a0 += w[k] * p[0];
            a1 += w[k] * p[1];
            a2 += w[k] * p[2];
            a3 += w[k] * p[3];
        }
        out[4 * x] = clampByte(a0);
        out[4 * x + 1] = clampByte(a1);
        out[4 * x + 2] = clampByte(a2);
        out[4 * x + 3] = clampByte(a3);
#endif
    }
}

// Splits `rows` into tasks of consecutive rows and runs them over the cores.
template <typename RowWork> void forRowsOnCores(int rows, RowWork rowWork)
{
    const int tasks = std::clamp(std::max(1, QThread::idealThreadCount()) * 8, 1, rows);
    runTasksOnCores(tasks, [&](int task) {
        const int begin = static_cast<int>(static_cast<qint64>(rows) * task / tasks);
        const int end = static_cast<int>(static_cast<qint64>(rows) * (task + 1) / tasks);
        rowWork(begin, end);
    });
}

} // namespace

QImage resampleImage(const QImage& source, int width, int height, ResampleFilter filter)
{
    if (source.isNull() || width <= 0 || height <= 0)
        return {};
    try {
        // An alpha format whose pixels are all opaque is resized as RGB.
        const bool alpha = hasTranslucentPixels(source);
        if (width == source.width() && height == source.height())
            return source.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        // Premultiplied samples make every channel a plain weighted sum.
        const QImage input =
            source.format() == (alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32)
                ? source
                : source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (input.isNull())
            return {};
        const int sourceWidth = input.width();
        const int sourceHeight = input.height();

        // Horizontal pass into an intermediate of width x sourceHeight, unless
        // the width does not change.
        std::vector<uchar> intermediate;
        const uchar* rows = input.constBits();
        qsizetype rowStride = input.bytesPerLine();
        if (width != sourceWidth) {
            const AxisTaps taps = computeTaps(sourceWidth, width, filter);
            rowStride = static_cast<qsizetype>(width) * 4;
            intermediate.resize(static_cast<size_t>(rowStride) * static_cast<size_t>(sourceHeight));
            forRowsOnCores(sourceHeight, [&](int begin, int end) {
                for (int y = begin; y < end; ++y) {
                    const uchar* in = input.constScanLine(y);
                    uchar* out = intermediate.data() + static_cast<size_t>(rowStride) * y;
                    blendPixels(in, taps, width, out);
                }
            });
            rows = intermediate.data();
        }

        QImage result(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull())
            return {};

        // Vertical pass, a row at a time, then back to straight alpha. Rows
        // are addressed from bits() taken once: scanLine() on a mutable image
        // is not safe to call from several threads.
        const AxisTaps taps = computeTaps(sourceHeight, height, filter);
        const int rowBytes = width * 4;
        uchar* const resultBits = result.bits();
        const qsizetype resultStride = result.bytesPerLine();
        forRowsOnCores(height, [&](int begin, int end) {
            std::vector<int> sums(static_cast<size_t>(rowBytes));
            std::vector<const uchar*> tapRows(static_cast<size_t>(taps.stride));
            for (int y = begin; y < end; ++y) {
                const int first = taps.first[static_cast<size_t>(y)];
                const int count = taps.count[static_cast<size_t>(y)];
                for (int k = 0; k < count; ++k)
                    tapRows[static_cast<size_t>(k)] = rows + static_cast<size_t>(rowStride) * (first + k);
                auto* out = reinterpret_cast<QRgb*>(resultBits + resultStride * y);
                const int* weights = taps.weights.data() + static_cast<size_t>(y) * taps.stride;
                blendRows(tapRows.data(), weights, count, rowBytes, reinterpret_cast<uchar*>(out), sums);
                if (!alpha) {
                    for (int x = 0; x < width; ++x)
                        out[x] |= 0xFF000000u;
                    continue;
                }
                for (int x = 0; x < width; ++x) {
                    const QRgb pixel = out[x];
                    const int a = qAlpha(pixel);
                    if (a == 255)
                        continue;
                    if (a == 0) {
                        out[x] = 0;
                        continue;
                    }
                    // Overshoot of the cubic may leave colour above alpha.
                    const int r = std::min(qRed(pixel), a);
                    const int g = std::min(qGreen(pixel), a);
                    const int b = std::min(qBlue(pixel), a);
                    out[x] = qRgba((r * 255 + a / 2) / a, (g * 255 + a / 2) / a, (b * 255 + a / 2) / a, a);
                }
            }
        });
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
