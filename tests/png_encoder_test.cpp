#include "services/png_encoder.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace {

// Pixels with every kind of neighbourhood: gradients, noise, flat runs and
// rows of extremes, so that each row filter gets chosen somewhere.
QImage patternImage(int width, int height, bool translucent, quint32 seed = 7)
{
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int band = (y / 7) % 3;
            const quint32 noise = random.generate();
            const int r = band == 0 ? (x * 3 + y) & 0xFF : static_cast<int>(noise & 0xFF);
            const int g = band == 1 ? 0x80 : (x ^ y) & 0xFF;
            const int b = (x * y) & 0xFF;
            const int a = translucent ? static_cast<int>((noise >> 8) & 0xFF) : 0xFF;
            row[x] = qRgba(r, g, b, a);
            if (y % 13 == 5) {
                // Bytes near 0 and 255 in random order: small unfiltered,
                // large after any prediction.
                row[x] = qRgba(noise & 1 ? 0xFF : 0, noise & 2 ? 0xFF : 1, noise & 4 ? 0xFE : 0,
                               translucent ? (noise & 8 ? 0xFF : 0) : 0xFF);
            }
        }
    }
    return image;
}

struct PngInfo {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colorType = -1;
};

PngInfo readHeader(const QByteArray& png)
{
    PngInfo info;
    if (png.size() < 33 || !png.startsWith("\x89PNG\r\n\x1a\n") || png.mid(12, 4) != "IHDR")
        return info;
    info.width = static_cast<int>(qFromBigEndian<quint32>(png.constData() + 16));
    info.height = static_cast<int>(qFromBigEndian<quint32>(png.constData() + 20));
    info.bitDepth = static_cast<uchar>(png[24]);
    info.colorType = static_cast<uchar>(png[25]);
    return info;
}

// Compares decoded pixels with the source as non-premultiplied ARGB.
void expectSamePixels(const QImage& decoded, const QImage& source)
{
    ASSERT_EQ(decoded.size(), source.size());
    const QImage a = decoded.convertToFormat(QImage::Format_ARGB32);
    const QImage b = source.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            if (rowA[x] != rowB[x]) {
                FAIL() << "pixel (" << x << ", " << y << ") is " << std::hex << rowA[x] << ", expected "
                       << rowB[x];
            }
        }
    }
}

struct RoundTripCase {
    const char* name;
    int width;
    int height;
    bool translucent;
};

void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class PngRoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(PngRoundTrip, DecodesToTheSamePixelsWithTheRightColourType)
{
    const RoundTripCase& c = GetParam();
    const QImage source = patternImage(c.width, c.height, c.translucent);
    const QByteArray png = encodePng(source);

    const PngInfo info = readHeader(png);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(info.height, c.height);
    EXPECT_EQ(info.bitDepth, 8);
    EXPECT_EQ(info.colorType, c.translucent ? 6 : 2);
    EXPECT_TRUE(png.endsWith(QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12)));

    const QImage decoded = QImage::fromData(png, "PNG");
    ASSERT_FALSE(decoded.isNull());
    expectSamePixels(decoded, source);
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngRoundTrip,
                         ::testing::Values(RoundTripCase{"OnePixelOpaque", 1, 1, false},
                                           RoundTripCase{"OnePixelTranslucent", 1, 1, true},
                                           RoundTripCase{"OddOpaque", 37, 23, false},
                                           RoundTripCase{"OddTranslucent", 41, 19, true},
                                           RoundTripCase{"OneColumn", 1, 57, true},
                                           RoundTripCase{"OneRow", 61, 1, false},
                                           // Several megabytes of rows: compressed in pieces by several workers.
                                           RoundTripCase{"SplitOpaque", 1531, 1207, false},
                                           RoundTripCase{"SplitTranslucent", 1203, 1101, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PngEncoder, OpacityDecidesTheColourTypeWhateverTheFormat)
{
    // An alpha format whose pixels are all opaque is written as RGB; one
    // translucent pixel anywhere makes it RGBA.
    QImage image = patternImage(30, 20, false);
    EXPECT_EQ(readHeader(encodePng(image)).colorType, 2);
    image.setPixel(29, 19, qRgba(10, 20, 30, 254));
    const QByteArray png = encodePng(image);
    EXPECT_EQ(readHeader(png).colorType, 6);
    expectSamePixels(QImage::fromData(png, "PNG"), image);
}

TEST(PngEncoder, OtherFormatsAreWrittenAsTheirColours)
{
    const QImage base = patternImage(33, 17, true);
    const QImage::Format formats[] = {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888,
                                      QImage::Format_RGBA8888, QImage::Format_Grayscale8, QImage::Format_RGB32};
    for (const QImage::Format format : formats) {
        SCOPED_TRACE(static_cast<int>(format));
        const QImage source = base.convertToFormat(format);
        const QImage decoded = QImage::fromData(encodePng(source), "PNG");
        ASSERT_FALSE(decoded.isNull());
        // Compared in the source's own format: a premultiplied pixel of low
        // alpha has several straight forms that premultiply back to it.
        EXPECT_EQ(decoded.convertToFormat(format), source);
    }
}

TEST(PngEncoder, NullImageGivesNoBytes)
{
    EXPECT_TRUE(encodePng(QImage()).isEmpty());
    EXPECT_TRUE(deflateFilteredRows(QImage(), 3).isEmpty());
    EXPECT_TRUE(deflateFilteredRows(patternImage(4, 4, false), 2).isEmpty());
}

TEST(PngEncoder, FlatImageCompressesWell)
{
    // A 4000 x 3000 flat backdrop: the filtered rows are nearly all zero.
    QImage image(4000, 3000, QImage::Format_RGB32);
    image.fill(QColor(0, 177, 64));
    const QByteArray png = encodePng(image);
    EXPECT_LT(png.size(), 200 * 1024);
    expectSamePixels(QImage::fromData(png, "PNG"), image);
}

TEST(TasksOnCores, RunsEveryTaskOnceAndPassesOnAFailure)
{
    std::vector<std::atomic<int>> runs(100);
    runTasksOnCores(100, [&](int index) { ++runs[static_cast<size_t>(index)]; });
    for (const auto& count : runs)
        EXPECT_EQ(count.load(), 1);

    EXPECT_THROW(runTasksOnCores(10,
                                 [](int index) {
                                     if (index == 3)
                                         throw std::runtime_error("task failed");
                                 }),
                 std::runtime_error);
}

} // namespace

namespace {

// Undoes the PNG row filters (a plain reading of the format's definition) and
// returns the filter type of each row in `types`.
std::vector<uchar> unfilter(const std::vector<uchar>& filtered, int rowBytes, int bpp, std::vector<int>& types)
{
    const size_t stride = static_cast<size_t>(rowBytes) + 1;
    const size_t rows = filtered.size() / stride;
    std::vector<uchar> out(rows * static_cast<size_t>(rowBytes));
    for (size_t y = 0; y < rows; ++y) {
        const uchar type = filtered[y * stride];
        types.push_back(type);
        const uchar* in = filtered.data() + y * stride + 1;
        uchar* row = out.data() + y * static_cast<size_t>(rowBytes);
        const uchar* up = y > 0 ? row - rowBytes : nullptr;
        for (int i = 0; i < rowBytes; ++i) {
            const int a = i >= bpp ? row[i - bpp] : 0;
            const int b = up ? up[i] : 0;
            const int c = up && i >= bpp ? up[i - bpp] : 0;
            int predictor = 0;
            switch (type) {
            case 1:
                predictor = a;
                break;
            case 2:
                predictor = b;
                break;
            case 3:
                predictor = (a + b) / 2;
                break;
            case 4: {
                const int p = a + b - c;
                const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                predictor = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                break;
            }
            default:
                break;
            }
            row[i] = static_cast<uchar>(in[i] + predictor);
        }
    }
    return out;
}

TEST(FilteredRows, InflateWithAValidChecksumToEveryChannelLayout)
{
    // Tall enough to be compressed in several pieces; uncompress() checks the
    // Adler-32 of the joined stream.
    const QImage image = patternImage(333, 7001, true, 11);
    for (const int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        const QByteArray stream = deflateFilteredRows(image, channels);
        const int rowBytes = image.width() * channels;
        std::vector<uchar> filtered(static_cast<size_t>(rowBytes + 1) * image.height() + 1);
        uLongf length = static_cast<uLongf>(filtered.size());
        ASSERT_EQ(uncompress(filtered.data(), &length, reinterpret_cast<const Bytef*>(stream.constData()),
                             static_cast<uLong>(stream.size())),
                  Z_OK);
        ASSERT_EQ(length, static_cast<uLongf>(rowBytes + 1) * image.height());
        filtered.resize(length);

        std::vector<int> types;
        const std::vector<uchar> rows = unfilter(filtered, rowBytes, channels, types);
        // The pattern makes every filter the best one somewhere, so each
        // filter's code is checked by the comparison below.
        for (int type = 0; type <= 4; ++type)
            EXPECT_NE(std::find(types.begin(), types.end(), type), types.end()) << "filter " << type;
        for (int y = 0; y < image.height(); ++y) {
            const auto* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            const uchar* row = rows.data() + static_cast<size_t>(y) * rowBytes;
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = pixels[x];
                const uchar expected[4] = {static_cast<uchar>(qRed(p)), static_cast<uchar>(qGreen(p)),
                                           static_cast<uchar>(qBlue(p)), static_cast<uchar>(qAlpha(p))};
                const uchar* actual = row + x * channels;
                if (channels == 1)
                    ASSERT_EQ(actual[0], expected[3]) << x << "," << y;
                else
                    for (int c = 0; c < channels; ++c)
                        ASSERT_EQ(actual[c], expected[c]) << x << "," << y << " channel " << c;
            }
        }
    }
}

} // namespace
