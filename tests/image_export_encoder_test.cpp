#include "services/image_export_encoder.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

TEST(ExportTargetSize, RoundsClampsAndFitsWithoutStretching)
{
    struct Case {
        QSize size;
        std::optional<int> preset;
        double scale;
        bool landscape;
        QSize expected;
    };
    const Case cases[] = {
        {{1600, 900}, std::nullopt, 1.0, true, {1600, 900}},
        {{1600, 900}, std::nullopt, 1.0, false, {900, 1600}},
        {{900, 1600}, std::nullopt, 1.0, true, {1600, 900}},
        {{3, 1}, std::nullopt, 0.1, true, {1, 1}},
        {{5, 3}, std::nullopt, 0.5, true, {3, 2}},      // 2.5 and 1.5 round away from zero
        {{1600, 900}, 50, 1.0, true, {100, 56}},        // preset raised to 100
        {{1600, 900}, 20000, 1.0, true, {10000, 5625}}, // preset lowered to 10000
        {{1600, 900}, 3840, 2.0, true, {7680, 4320}},
        {{1600, 900}, 1920, 1.0, false, {1080, 1920}}, // the landscape size turned
        {{1600, 900}, 3840, 2.0, false, {4320, 7680}},
        {{20000, 1}, 100, 1.0, true, {100, 1}},      // height at least 1
        {{1600, 900}, 1366, 1.0, true, {1366, 768}}, // 768.375
        // Past the limit the picture shrinks as a whole instead of being
        // squeezed on one axis only.
        {{7680, 4320}, std::nullopt, 2.0, true, {10000, 5625}},
        {{7680, 4320}, std::nullopt, 2.0, false, {5625, 10000}},
        {{12000, 50}, std::nullopt, 1.0, true, {10000, 42}},
        {{6000, 6000}, std::nullopt, 1.9, true, {10000, 10000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width() << "x" << c.size.height() << " preset " << c.preset.value_or(-1)
                     << " scale " << c.scale << " landscape " << c.landscape);
        EXPECT_EQ(exportTargetSize(c.size, c.preset, c.scale, c.landscape), c.expected);
    }
    EXPECT_FALSE(exportTargetSize({1600, 900}, std::nullopt, std::numeric_limits<double>::quiet_NaN(), true));
    EXPECT_FALSE(exportTargetSize({1600, 900}, 1920, std::numeric_limits<double>::infinity(), true));
    EXPECT_FALSE(exportTargetSize({0, 900}, 1920, 1.0, true));
}

namespace {

// The JPEG of the image written by JpegStreamWriter from runs of `runRows`.
QByteArray streamedJpeg(const QImage& image, int quality, int runRows)
{
    QByteArray jpeg;
    JpegStreamWriter writer([&](const char* data, qsizetype size) {
        jpeg.append(data, size);
        return true;
    });
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(writer.begin(rgb.size(), quality));
    for (int top = 0; top < rgb.height(); top += runRows)
        EXPECT_TRUE(writer.add(rgb.constScanLine(top), rgb.bytesPerLine(), std::min(runRows, rgb.height() - top)));
    EXPECT_TRUE(writer.finish());
    return jpeg;
}

} // namespace

TEST(JpegStream, HonoursTheQualityWhateverTheRuns)
{
    // Grey detail (no colour, which chroma subsampling would blur at any
    // quality) makes the quality visible in both size and error.
    QImage detailed(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < detailed.height(); ++y) {
        for (int x = 0; x < detailed.width(); ++x) {
            const int v = (x * 2 + y + ((x / 4 * y / 4) & 0x3F)) & 0xFF;
            detailed.setPixel(x, y, qRgb(v, v, v));
        }
    }
    auto meanError = [&](const QByteArray& bytes) {
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += std::abs(qGreen(image.pixel(x, y)) - qGreen(detailed.pixel(x, y)));
        return sum / (image.width() * image.height());
    };
    const QByteArray low = streamedJpeg(detailed, 10, 360);
    const QByteArray high = streamedJpeg(detailed, 100, 360);
    for (const QByteArray& jpeg : {low, high}) {
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
        EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(640, 360));
    }
    EXPECT_GT(high.size(), 2 * low.size());
    EXPECT_LT(meanError(high), meanError(low) / 2);
    // The runs the rows arrive in change nothing.
    EXPECT_EQ(streamedJpeg(detailed, 75, 7), streamedJpeg(detailed, 75, 360));
}

TEST(JpegStream, RefusesWhatItCannotWrite)
{
    // A small picture reaches the sink when it ends: that is where the
    // refusal shows.
    JpegStreamWriter refused([](const char*, qsizetype) { return false; });
    EXPECT_TRUE(refused.begin(QSize(64, 64), 90));
    std::vector<uchar> rows(64 * 3 * 64, 0x80);
    EXPECT_TRUE(refused.add(rows.data(), 64 * 3, 64));
    EXPECT_FALSE(refused.finish());

    JpegStreamWriter empty([](const char*, qsizetype) { return true; });
    EXPECT_FALSE(empty.begin(QSize(0, 10), 90));
    EXPECT_FALSE(empty.add(rows.data(), 64 * 3, 1)); // not started
}
