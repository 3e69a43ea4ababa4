#include "core/reduced_row_reader.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QImageWriter>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace {

QByteArray encoded(const QImage& image, const char* format, int quality = 95, bool progressive = false)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (progressive)
        writer.setProgressiveScanWrite(true);
    writer.write(image);
    return bytes;
}

// Busy enough that a wrong source row or column shows: a gradient with
// stripes and, optionally, alpha that varies.
QImage picture(int w, int h, QImage::Format format, bool striped = true)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y,
                           qRgba((x * 255) / w, (y * 255) / h, striped ? ((x / 3 + y / 5) % 2) * 200 + 20 : 90,
                                 format == QImage::Format_ARGB32 ? 30 + (x + 2 * y) % 226 : 255));
    return image.convertToFormat(format);
}

// The area mean of `source` reduced to `size` in doubles, premultiplied:
// what the reader is meant to compute.
QImage areaMean(const QImage& image, QSize size)
{
    const QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double sx = double(source.width()) / size.width();
    const double sy = double(source.height()) / size.height();
    QImage out(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (int j = int(std::floor(y * sy)); j < std::min(int(std::ceil((y + 1) * sy)), source.height());
                 ++j) {
                const double wy = std::min(j + 1.0, (y + 1) * sy) - std::max<double>(j, y * sy);
                for (int i = int(std::floor(x * sx)); i < std::min(int(std::ceil((x + 1) * sx)), source.width());
                     ++i) {
                    const double w = wy * (std::min(i + 1.0, (x + 1) * sx) - std::max<double>(i, x * sx));
                    const QRgb p = source.pixel(i, j);
                    sum[0] += w * qAlpha(p);
                    sum[1] += w * qRed(p);
                    sum[2] += w * qGreen(p);
                    sum[3] += w * qBlue(p);
                }
            }
            auto level = [&](double v) { return int(std::lround(v / (sx * sy))); };
            out.setPixel(x, y, qRgba(level(sum[1]), level(sum[2]), level(sum[3]), level(sum[0])));
        }
    }
    return out;
}

// Every row the reader gives, as an image of its format.
QImage readAll(ReducedRowReader& reader)
{
    QImage out(reader.size(), reader.format());
    for (int y = 0; y < out.height(); ++y) {
        EXPECT_EQ(reader.nextRow(), y);
        if (!reader.readRow(out.scanLine(y)))
            return {};
    }
    return out;
}

int maxChannelDifference(const QImage& a, const QImage& b)
{
    const QImage p = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    int worst = 0;
    for (int y = 0; y < p.height(); ++y)
        for (int x = 0; x < p.width(); ++x) {
            const QRgb u = p.pixel(x, y);
            const QRgb v = q.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(u) - qRed(v)), std::abs(qGreen(u) - qGreen(v)),
                              std::abs(qBlue(u) - qBlue(v)), std::abs(qAlpha(u) - qAlpha(v))});
        }
    return worst;
}

} // namespace

TEST(ReducedRowReader, RowsAreTheAreaMeanOfThePicture)
{
    // PNG of every colour kind and depth the reader widens to 8-bit BGRA,
    // reduced by whole and non-whole factors (and not at all); JPEG reduced
    // while its blocks are decoded (by 2, 4, 8) and then by the area filter.
    const QImage rgb = picture(301, 173, QImage::Format_RGB32);
    const QImage argb = picture(301, 173, QImage::Format_ARGB32);
    // JPEG blurs stripes, and its blocks reduced by 8 then by the filter
    // take other spans than one reduction: a smooth picture there.
    const QImage smooth = picture(301, 173, QImage::Format_RGB32, false);
    struct Case {
        const char* name;
        QImage source;
        QByteArray bytes;
        QSize size;
        bool alpha;
        int bound; // levels from the exact area mean of the decoded source
    } cases[] = {
        {"png rgb, non-whole", rgb, testsupport::qtPng(rgb), {97, 61}, false, 1},
        {"png rgb, same size", rgb, testsupport::qtPng(rgb), {301, 173}, false, 0},
        {"png rgb, to one pixel", rgb, testsupport::qtPng(rgb), {1, 1}, false, 1},
        {"png argb", argb, testsupport::qtPng(argb), {150, 40}, true, 1},
        {"png grey",
         rgb.convertToFormat(QImage::Format_Grayscale8),
         testsupport::qtPng(rgb.convertToFormat(QImage::Format_Grayscale8)),
         {100, 100},
         false,
         1},
        {"png 16-bit",
         rgb.convertToFormat(QImage::Format_RGBX64),
         testsupport::qtPng(rgb.convertToFormat(QImage::Format_RGBX64)),
         {77, 50},
         false,
         1},
        {"png palette",
         rgb.convertToFormat(QImage::Format_Indexed8),
         testsupport::qtPng(rgb.convertToFormat(QImage::Format_Indexed8)),
         {120, 90},
         false,
         1},
        {"jpeg, reduced by the filter only", smooth, encoded(smooth, "jpeg"), {200, 150}, false, 2},
        // Blocks decoded at an eighth are their own reconstruction, not the
        // mean of the full decode's pixels.
        {"jpeg, blocks reduced too", smooth, encoded(smooth, "jpeg"), {37, 21}, false, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReducedRowReader::streamableSize(c.bytes), c.source.size());
        auto reader = ReducedRowReader::open(c.bytes, c.size);
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->size(), c.size);
        EXPECT_EQ(reader->format(), c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const QImage rows = readAll(*reader);
        ASSERT_FALSE(rows.isNull());
        // The source as Qt decodes it (JPEG: the same decoder, unreduced).
        const QImage decoded = QImage::fromData(c.bytes);
        EXPECT_LE(maxChannelDifference(rows, areaMean(decoded, c.size)), c.bound);
        EXPECT_FALSE(reader->readRow(QImage(c.size, reader->format()).bits())); // past the end
    }
}

TEST(ReducedRowReader, PicturesItCannotStreamAreRefused)
{
    const QImage rgb = picture(64, 48, QImage::Format_RGB32);
    // Qt writes no interlaced PNG: the IHDR's interlace byte set by hand,
    // its CRC made right again.
    QByteArray interlaced = testsupport::qtPng(rgb);
    interlaced[28] = 1;
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(interlaced.constData() + 12), 17);
    for (int i = 0; i < 4; ++i)
        interlaced[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    const QByteArray cases[] = {encoded(rgb, "jpeg", 90, true), encoded(rgb, "bmp"), QByteArray("not a picture"),
                                QByteArray()};
    for (const QByteArray& bytes : cases) {
        EXPECT_FALSE(ReducedRowReader::streamableSize(bytes).isValid());
        EXPECT_FALSE(ReducedRowReader::open(bytes, QSize(10, 10)));
    }
    EXPECT_FALSE(ReducedRowReader::open(interlaced, QSize(10, 10)));
    // Enlarging is not reducing.
    EXPECT_FALSE(ReducedRowReader::open(testsupport::qtPng(rgb), QSize(65, 48)));
    EXPECT_FALSE(ReducedRowReader::open(testsupport::qtPng(rgb), QSize(0, 48)));
}

TEST(ReducedRowReader, CutShortPngFailsPartWay)
{
    // Noise, so that the compressed rows span several of the pieces the
    // reader takes at a time. (libjpeg ends a cut JPEG in grey, as Qt's
    // decoder shows it.)
    QImage rgb(400, 400, QImage::Format_RGB32);
    quint32 seed = 12345;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            rgb.setPixel(x, y, 0xFF000000u | (seed >> 8));
        }
    const QByteArray whole = testsupport::qtPng(rgb);
    auto reader = ReducedRowReader::open(whole.left(whole.size() / 2), QSize(50, 50));
    ASSERT_TRUE(reader);
    std::vector<uchar> row(50 * 4);
    int rows = 0;
    while (rows < 50 && reader->readRow(row.data()))
        ++rows;
    EXPECT_GT(rows, 0);
    EXPECT_LT(rows, 50);
    EXPECT_FALSE(reader->readRow(row.data())); // and stays failed
}
