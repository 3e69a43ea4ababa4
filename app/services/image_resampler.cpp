#include "services/image_resampler.h"

#include "services/png_encoder.h"

#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace {

// Weights are fixed-point with this many fraction bits. 255 times the sum of
// the absolute Catmull-Rom weights stays well inside 32 bits.
constexpr int kWeightBits = 22;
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

// Splits `rows` into tasks of consecutive rows and runs them over the cores.
template<typename RowWork>
void forRowsOnCores(int rows, RowWork rowWork)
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
        const bool alpha = source.hasAlphaChannel();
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
                    uchar* out = intermediate.data() + static_cast<size_t>(rowStride) * static_cast<size_t>(y);
                    for (int x = 0; x < width; ++x) {
                        const int* w = taps.weights.data() + static_cast<size_t>(x) * taps.stride;
                        const uchar* p = in + static_cast<size_t>(taps.first[static_cast<size_t>(x)]) * 4;
                        int a0 = kRounding, a1 = kRounding, a2 = kRounding, a3 = kRounding;
                        for (int k = 0, n = taps.count[static_cast<size_t>(x)]; k < n; ++k, p += 4) {
                            a0 += w[k] * p[0];
                            a1 += w[k] * p[1];
                            a2 += w[k] * p[2];
                            a3 += w[k] * p[3];
                        }
                        out[4 * x] = clampByte(a0);
                        out[4 * x + 1] = clampByte(a1);
                        out[4 * x + 2] = clampByte(a2);
                        out[4 * x + 3] = clampByte(a3);
                    }
                }
            });
            rows = intermediate.data();
        }

        QImage result(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        if (result.isNull())
            return {};

        // Vertical pass, a row at a time, then back to straight alpha.
        const AxisTaps taps = computeTaps(sourceHeight, height, filter);
        const int rowBytes = width * 4;
        forRowsOnCores(height, [&](int begin, int end) {
            std::vector<int> sums(static_cast<size_t>(rowBytes));
            for (int y = begin; y < end; ++y) {
                const int* w = taps.weights.data() + static_cast<size_t>(y) * taps.stride;
                const int first = taps.first[static_cast<size_t>(y)];
                std::fill(sums.begin(), sums.end(), kRounding);
                for (int k = 0, n = taps.count[static_cast<size_t>(y)]; k < n; ++k) {
                    const uchar* in = rows + static_cast<size_t>(rowStride) * static_cast<size_t>(first + k);
                    const int weight = w[k];
                    int* s = sums.data();
                    for (int i = 0; i < rowBytes; ++i)
                        s[i] += weight * in[i];
                }
                auto* out = reinterpret_cast<QRgb*>(result.scanLine(y));
                for (int x = 0; x < width; ++x) {
                    uchar bytes[4] = {clampByte(sums[4 * x]), clampByte(sums[4 * x + 1]),
                                      clampByte(sums[4 * x + 2]), clampByte(sums[4 * x + 3])};
                    QRgb pixel;
                    std::memcpy(&pixel, bytes, sizeof(pixel));
                    if (!alpha) {
                        out[x] = pixel | 0xFF000000u;
                        continue;
                    }
                    const int a = qAlpha(pixel);
                    if (a == 255) {
                        out[x] = pixel;
                    } else if (a == 0) {
                        out[x] = 0;
                    } else {
                        // Overshoot of the cubic may leave colour above alpha.
                        const int r = std::min(qRed(pixel), a);
                        const int g = std::min(qGreen(pixel), a);
                        const int b = std::min(qBlue(pixel), a);
                        out[x] = qRgba((r * 255 + a / 2) / a, (g * 255 + a / 2) / a, (b * 255 + a / 2) / a, a);
                    }
                }
            }
        });
        return result;
    } catch (const std::bad_alloc&) {
        return {};
    }
}
