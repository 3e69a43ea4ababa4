#include "services/png_encoder.h"
#include "support/test_support.h"

#include <QRandomGenerator>
#include <QtEndian>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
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

// The PNG of an opaque image written by PngStreamWriter from runs of
// `runRows` rows.
QByteArray streamedPng(const QImage& image, int runRows)
{
    QByteArray png;
    PngStreamWriter writer([&](const char* data, qsizetype size) {
        png.append(data, size);
        return true;
    });
    EXPECT_TRUE(writer.begin(image.size()));
    for (const DeflatedRows& run : testsupport::deflatedRuns(image, runRows))
        EXPECT_TRUE(writer.add(run));
    EXPECT_TRUE(writer.finish());
    return png;
}

// The zlib stream of the runs, inflated; empty when it does not inflate with
// a valid checksum.
QByteArray inflated(const std::vector<DeflatedRows>& runs, qsizetype expected)
{
    ZlibStreamJoiner joiner;
    QByteArray stream = ZlibStreamJoiner::header();
    for (const DeflatedRows& run : runs) {
        joiner.add(run);
        stream += run.data;
    }
    stream += joiner.trailer();
    QByteArray out(expected + 16, '\0');
    uLongf length = static_cast<uLongf>(out.size());
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                   reinterpret_cast<const Bytef*>(stream.constData()), static_cast<uLong>(stream.size())) != Z_OK)
        return {};
    out.resize(static_cast<qsizetype>(length));
    return out;
}

} // namespace

TEST(PngStream, AnySplitIntoRunsDecodesToTheSamePixels)
{
    struct Case {
        const char* name;
        int width;
        int height;
    } cases[] = {
        {"one pixel", 1, 1}, {"odd", 37, 23}, {"one column", 1, 57}, {"one row", 61, 1}, {"large", 1531, 1207}};
    for (const Case& c : cases) {
        const QImage source = patternImage(c.width, c.height, false);
        for (const int runRows : {1, 7, c.height}) {
            SCOPED_TRACE(testing::Message() << c.name << ", runs of " << runRows);
            const QByteArray png = streamedPng(source, runRows);
            const PngInfo info = readHeader(png);
            EXPECT_EQ(info.width, c.width);
            EXPECT_EQ(info.height, c.height);
            EXPECT_EQ(info.bitDepth, 8);
            EXPECT_EQ(info.colorType, 2);
            EXPECT_TRUE(png.endsWith(QByteArray("\0\0\0\0IEND\xAE\x42\x60\x82", 12)));
            const QImage decoded = QImage::fromData(png, "PNG");
            ASSERT_FALSE(decoded.isNull());
            expectSamePixels(decoded, source);
            // The joined stream inflates, checksum included, to a filter byte
            // and the samples for every row.
            EXPECT_EQ(inflated(testsupport::deflatedRuns(source, runRows), qsizetype(c.height) * (c.width * 3 + 1))
                          .size(),
                      qsizetype(c.height) * (c.width * 3 + 1));
        }
    }
}

TEST(PngStream, RunsOfEveryLengthDecodeExactly)
{
    // Rows of runs of every length around the matching limits (1 to 3 bytes,
    // 258 and beyond, hundreds of pixels) in a few colours, stacked so that
    // rows repeat or differ, with a band of noise in the middle: flat runs are
    // coded by the run-length coder, the noise by zlib, in one stream.
    const int lengths[] = {1, 2, 3, 4, 5, 85, 86, 87, 172, 258, 259, 300, 517, 1000};
    const QRgb colours[] = {qRgb(0, 177, 64), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(255, 0, 255)};
    QImage image(1999, 160, QImage::Format_RGB32);
    QRandomGenerator random(3);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        if (y >= 70 && y < 90) {
            for (int x = 0; x < image.width(); ++x)
                row[x] = random.generate() | 0xFF000000u;
            continue;
        }
        int x = 0;
        for (int i = (y / 3) % 14; x < image.width(); ++i) {
            const int length = lengths[i % 14];
            const QRgb colour = colours[(i + y / 5) % 4];
            for (int k = 0; k < length && x < image.width(); ++k)
                row[x++] = colour;
        }
    }
    for (const int runRows : {1, 7, 33, image.height()}) {
        SCOPED_TRACE(testing::Message() << "runs of " << runRows);
        const QByteArray png = streamedPng(image, runRows);
        expectSamePixels(QImage::fromData(png, "PNG"), image);
        EXPECT_EQ(inflated(testsupport::deflatedRuns(image, runRows),
                           qsizetype(image.height()) * (image.width() * 3 + 1))
                      .size(),
                  qsizetype(image.height()) * (image.width() * 3 + 1));
    }
}

TEST(PngStream, FlatPictureCompressesWell)
{
    QImage flat(3840, 2160, QImage::Format_RGB32);
    flat.fill(QColor(0, 177, 64));
    const QByteArray png = streamedPng(flat, 68);
    EXPECT_LT(png.size(), 40 * 1024);
    expectSamePixels(QImage::fromData(png, "PNG"), flat);
}

TEST(PngStream, ARefusingSinkStopsTheWriter)
{
    PngStreamWriter writer([](const char*, qsizetype) { return false; });
    EXPECT_FALSE(writer.begin(QSize(4, 4)));
    PngStreamWriter empty([](const char*, qsizetype) { return true; });
    EXPECT_FALSE(empty.begin(QSize(0, 4)));
}
