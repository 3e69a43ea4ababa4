#include "services/image_export_encoder.h"
#include "services/image_resampler.h"
#include "support/test_support.h"

#include <QPainter>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A landscape source with a flat backdrop and a red block in its top-left
// corner, so that turning and scaling can be followed.
QImage markedSource(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0, 177, 64));
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, width / 8, height / 8), QColor(255, 0, 0));
    painter.end();
    return image;
}

EncodeRequest requestFor(const QByteArray& bytes, std::optional<int> preset, double scale, bool landscape,
                         const char* format = "png")
{
    EncodeRequest request;
    request.bytes = bytes;
    request.format = QString::fromLatin1(format);
    request.presetValue = preset;
    request.scale = scale;
    request.landscape = landscape;
    return request;
}

bool isRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 60 && qBlue(pixel) < 60;
}

struct SizeCase {
    const char* name;
    int sourceWidth;
    int sourceHeight;
    std::optional<int> preset;
    double scale;
    bool landscape;
    int expectedWidth;
    int expectedHeight;
};

void PrintTo(const SizeCase& c, std::ostream* os)
{
    *os << c.name;
}

class ExportSizes : public ::testing::TestWithParam<SizeCase> {};

TEST_P(ExportSizes, GivesTheTargetSizeWithTheMarkWhereATurnPutsIt)
{
    const SizeCase& c = GetParam();
    const QByteArray source = testsupport::qtPng(markedSource(c.sourceWidth, c.sourceHeight));
    const QByteArray encoded = encodeImage(requestFor(source, c.preset, c.scale, c.landscape));
    ASSERT_TRUE(encoded.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(encoded, "PNG");
    ASSERT_EQ(image.size(), QSize(c.expectedWidth, c.expectedHeight));

    // The red corner of the source sits top-left; a clockwise quarter turn
    // moves it to the top-right corner.
    const bool turned = (c.sourceWidth >= c.sourceHeight) != c.landscape;
    const int w = image.width();
    const int h = image.height();
    EXPECT_EQ(isRed(image.pixel(2, 2)), !turned);
    EXPECT_EQ(isRed(image.pixel(w - 3, 2)), turned);
    EXPECT_FALSE(isRed(image.pixel(2, h - 3)));
    EXPECT_FALSE(isRed(image.pixel(w - 3, h - 3)));
    EXPECT_EQ(image.pixel(w / 2, h / 2), qRgb(0, 177, 64));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ExportSizes,
    ::testing::Values(SizeCase{"OriginalLandscape", 1600, 900, std::nullopt, 1.0, true, 1600, 900},
                      SizeCase{"OriginalPortrait", 1600, 900, std::nullopt, 1.0, false, 900, 1600},
                      SizeCase{"Target1920Landscape", 1600, 900, 1920, 1.0, true, 1920, 1080},
                      // Portrait is the landscape size of the label turned.
                      SizeCase{"Target1920Portrait", 1600, 900, 1920, 1.0, false, 1080, 1920},
                      SizeCase{"Target3840DoublePortrait", 1600, 900, 3840, 2.0, false, 4320, 7680},
                      SizeCase{"Target360HalfScale", 1600, 900, 360, 0.5, true, 180, 101},
                      SizeCase{"Target100HalfScaleRaisedTo100", 1600, 900, 100, 0.5, true, 100, 56},
                      SizeCase{"Target3840DoubleScale", 1600, 900, 3840, 2.0, true, 7680, 4320},
                      SizeCase{"OriginalScaledRoundsHalfUp", 161, 91, std::nullopt, 0.5, true, 81, 46},
                      // A square counts as landscape: asking for portrait turns it.
                      SizeCase{"SquarePortraitIsTurned", 64, 64, std::nullopt, 1.0, false, 64, 64},
                      SizeCase{"SquareLandscapeStays", 64, 64, std::nullopt, 1.0, true, 64, 64},
                      SizeCase{"PortraitSourceToLandscape", 90, 160, std::nullopt, 1.0, true, 160, 90},
                      SizeCase{"PortraitSourceStaysPortrait", 90, 160, 720, 1.0, false, 405, 720}),
    [](const auto& info) { return std::string(info.param.name); });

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

TEST(ExportEncoder, FailuresAreErrorsNotTheSourceBack)
{
    // Before, a failure handed the source PNG back as if it were the output,
    // so a ".jpg" could hold PNG bytes of the wrong size.
    const QByteArray source = testsupport::qtPng(markedSource(40, 30));
    struct Case {
        const char* name;
        QByteArray bytes;
        double scale;
        const char* format;
    };
    const Case cases[] = {
        {"garbage", "this is not an image at all", 1.0, "jpeg"},
        {"empty", QByteArray(), 1.0, "png"},
        {"truncated", source.left(source.size() / 2), 1.0, "png"},
        {"non-finite scale", source, std::nan(""), "jpeg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(encodeImage(requestFor(c.bytes, 1920, c.scale, true, c.format), &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(ExportEncoder, JpegShowsTranslucencyOverWhite)
{
    // Half-transparent red and fully transparent pixels: JPEG has no alpha,
    // so they must look as a viewer shows them over white (pink and white),
    // not at full strength and not black.
    QImage source(64, 32, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            source.setPixel(x, y, qRgba(255, 0, 0, 128));
    QString error;
    const QByteArray jpeg =
        encodeImage(requestFor(testsupport::qtPng(source), std::nullopt, 1.0, true, "jpeg"), &error);
    ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF")) << error.toStdString();
    const QImage image = QImage::fromData(jpeg, "JPEG");
    const QRgb pink = image.pixel(16, 16);
    EXPECT_NEAR(qRed(pink), 255, 4);
    EXPECT_NEAR(qGreen(pink), 127, 6);
    EXPECT_NEAR(qBlue(pink), 127, 6);
    const QRgb white = image.pixel(48, 16);
    EXPECT_GT(qRed(white), 250);
    EXPECT_GT(qGreen(white), 250);
    EXPECT_GT(qBlue(white), 250);
}

TEST(ExportEncoder, JpegOutputHonoursTheQuality)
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
    const QByteArray source = testsupport::qtPng(detailed);

    auto encodeAt = [&](int quality, const char* format) {
        EncodeRequest request = requestFor(source, std::nullopt, 1.0, true, format);
        request.jpegQuality = quality;
        return encodeImage(request);
    };
    auto meanError = [&](const QByteArray& bytes) {
        const QImage image = QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32);
        double sum = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                sum += std::abs(qGreen(image.pixel(x, y)) - qGreen(detailed.pixel(x, y)));
        return sum / (image.width() * image.height());
    };

    const QByteArray low = encodeAt(10, "jpeg");
    const QByteArray high = encodeAt(100, "jpeg");
    for (const QByteArray& jpeg : {low, high}) {
        ASSERT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
        EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), QSize(640, 360));
    }
    EXPECT_GT(high.size(), 2 * low.size());
    EXPECT_LT(meanError(high), meanError(low) / 2);
    // Any format other than "png" gives JPEG.
    EXPECT_TRUE(encodeAt(90, "webp").startsWith("\xFF\xD8\xFF"));
    EXPECT_TRUE(encodeAt(90, "PNG").startsWith("\xFF\xD8\xFF"));
}

TEST(ExportEncoder, PicksBilinearFromThreeThousandPixelsAndBicubicBelow)
{
    // A source with hard edges: the two filters give different pixels, and the
    // encoder's output must equal the filter its rule names.
    QImage source(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, ((x / 3 + y / 3) % 2) ? qRgb(250, 250, 250) : qRgb(10, 30, 200));
    const QByteArray bytes = testsupport::qtPng(source);

    struct Case {
        int preset;
        ResampleFilter expected;
        ResampleFilter other;
    };
    for (const Case& c : {Case{2999, ResampleFilter::bicubic, ResampleFilter::bilinear},
                          Case{3000, ResampleFilter::bilinear, ResampleFilter::bicubic}}) {
        SCOPED_TRACE(c.preset);
        const QImage encoded = QImage::fromData(encodeImage(requestFor(bytes, c.preset, 1.0, true)), "PNG")
                                   .convertToFormat(QImage::Format_RGB32);
        const QSize size = *exportTargetSize(source.size(), c.preset, 1.0, true);
        ASSERT_EQ(encoded.size(), size);
        EXPECT_EQ(encoded, resampleImage(source, size.width(), size.height(), c.expected));
        EXPECT_NE(encoded, resampleImage(source, size.width(), size.height(), c.other));
    }
    // Portrait target: the height decides too (1000 wide, 3000 high).
    const QImage tall = markedSource(100, 300);
    const QByteArray tallBytes = testsupport::qtPng(tall);
    const QImage encoded = QImage::fromData(encodeImage(requestFor(tallBytes, 3000, 1.0, false)), "PNG")
                               .convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(encoded.size(), QSize(1000, 3000));
    EXPECT_EQ(encoded, resampleImage(tall, 1000, 3000, ResampleFilter::bilinear));
}

TEST(ExportEncoder, OriginalSizeKeepsEveryPixelAndTranslucency)
{
    QImage source(23, 17, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x * 11, y * 13, (x * y) & 0xFF, (x * 29 + y * 7) & 0xFF));
    const QImage encoded =
        QImage::fromData(encodeImage(requestFor(testsupport::qtPng(source), std::nullopt, 1.0, true)), "PNG");
    EXPECT_EQ(encoded.convertToFormat(QImage::Format_ARGB32), source);
}

TEST(ExportEncoder, BackgroundWorkerGivesTheSameBytes)
{
    const QByteArray source = testsupport::qtPng(markedSource(320, 180));
    EncodeRequest request = requestFor(source, 720, 1.0, false);
    QFuture<QByteArray> future = encodeImageInBackground(request);
    request.bytes.clear(); // the worker has its own copy
    future.waitForFinished();
    EXPECT_EQ(future.result(), encodeImage(requestFor(source, 720, 1.0, false)));
    EXPECT_EQ(QImage::fromData(future.result()).size(), QSize(405, 720));
}

} // namespace

namespace {

QImage stripes(int width, int height)
{
    // A one-pixel checkerboard: the hardest pattern to shrink without aliasing.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

const ResampleFilter kFilters[] = {ResampleFilter::bilinear, ResampleFilter::bicubic};

TEST(ImageResampler, SameSizeKeepsThePixelsAndGivesTheDocumentedFormats)
{
    QImage translucent(19, 11, QImage::Format_ARGB32);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x)
            translucent.setPixel(x, y, qRgba(x * 13, y * 23, 7, (x * 40 + y) & 0xFF));
    const QImage opaque = stripes(19, 11).convertToFormat(QImage::Format_RGB888);
    for (const ResampleFilter filter : kFilters) {
        const QImage a = resampleImage(translucent, 19, 11, filter);
        EXPECT_EQ(a.format(), QImage::Format_ARGB32);
        EXPECT_EQ(a, translucent);
        const QImage b = resampleImage(opaque, 19, 11, filter);
        EXPECT_EQ(b.format(), QImage::Format_RGB32);
        EXPECT_EQ(b, opaque.convertToFormat(QImage::Format_RGB32));
        // An alpha format with only opaque pixels comes back as RGB, resized or not.
        const QImage opaqueAlpha = opaque.convertToFormat(QImage::Format_ARGB32);
        EXPECT_EQ(resampleImage(opaqueAlpha, 19, 11, filter).format(), QImage::Format_RGB32);
        EXPECT_EQ(resampleImage(opaqueAlpha, 7, 30, filter).format(), QImage::Format_RGB32);
        EXPECT_EQ(resampleImage(translucent, 7, 30, filter).format(), QImage::Format_ARGB32);
    }
}

TEST(ImageResampler, AnUnchangedAxisIsCopiedExactly)
{
    // Rows all alike, columns full of detail: changing only the height must
    // keep each row as it was, and likewise for columns.
    QImage rowsAlike(37, 5, QImage::Format_RGB32);
    QImage columnsAlike(5, 37, QImage::Format_RGB32);
    for (int i = 0; i < 37; ++i) {
        const QRgb colour = qRgb((i * 67) & 0xFF, (i * 131) & 0xFF, (i * 29) & 0xFF);
        for (int j = 0; j < 5; ++j) {
            rowsAlike.setPixel(i, j, colour);
            columnsAlike.setPixel(j, i, colour);
        }
    }
    for (const ResampleFilter filter : kFilters) {
        const QImage taller = resampleImage(rowsAlike, 37, 13, filter);
        const QImage wider = resampleImage(columnsAlike, 2, 37, filter);
        for (int i = 0; i < 37; ++i) {
            for (int y = 0; y < 13; ++y)
                ASSERT_EQ(taller.pixel(i, y), rowsAlike.pixel(i, 0)) << i << "," << y;
            for (int x = 0; x < 2; ++x)
                ASSERT_EQ(wider.pixel(x, i), columnsAlike.pixel(0, i)) << x << "," << i;
        }
    }
}

TEST(ImageResampler, FlatColourStaysFlat)
{
    const QSize sizes[] = {{1, 1}, {7, 3}, {150, 90}, {333, 517}, {1000, 10}};
    for (const ResampleFilter filter : kFilters) {
        for (const QSize size : sizes) {
            SCOPED_TRACE(testing::Message()
                         << size.width() << "x" << size.height() << " filter " << static_cast<int>(filter));
            const QImage opaque = resampleImage(testsupport::solidImage(120, 70, QColor(0, 177, 64)), size.width(),
                                                size.height(), filter);
            const QImage translucent = resampleImage(testsupport::solidImage(120, 70, QColor(200, 40, 90, 255)),
                                                     size.width(), size.height(), filter);
            const QImage half = resampleImage(testsupport::solidImage(120, 70, QColor(200, 40, 90, 128)),
                                              size.width(), size.height(), filter);
            ASSERT_EQ(opaque.size(), size);
            for (int y = 0; y < size.height(); ++y) {
                for (int x = 0; x < size.width(); ++x) {
                    ASSERT_EQ(opaque.pixel(x, y), qRgb(0, 177, 64));
                    ASSERT_EQ(translucent.pixel(x, y), qRgba(200, 40, 90, 255));
                    // Premultiplied at half alpha keeps the colour to within one step.
                    const QRgb p = half.pixel(x, y);
                    ASSERT_EQ(qAlpha(p), 128);
                    ASSERT_NEAR(qRed(p), 200, 1);
                    ASSERT_NEAR(qGreen(p), 40, 1);
                    ASSERT_NEAR(qBlue(p), 90, 1);
                }
            }
        }
    }
}

TEST(ImageResampler, SamplesAtPixelCentres)
{
    // Two pixels, black and white, doubled: pixel centres at 0.25, 0.75, 1.25
    // and 1.75 source pixels; the cubic's negative lobe is clipped at black.
    struct Case {
        ResampleFilter filter;
        int expected[4];
    };
    QImage source(2, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(0, 0, 0));
    source.setPixel(1, 0, qRgb(255, 255, 255));
    for (const Case& c :
         {Case{ResampleFilter::bilinear, {0, 64, 191, 255}}, Case{ResampleFilter::bicubic, {0, 53, 202, 255}}}) {
        const QImage wide = resampleImage(source, 4, 1, c.filter);
        const QImage tall = resampleImage(source.transformed(QTransform().rotate(90)), 1, 4, c.filter);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(qGreen(wide.pixel(i, 0)), c.expected[i]) << i;
            EXPECT_EQ(qGreen(tall.pixel(0, i)), c.expected[i]) << i;
        }
    }
}

TEST(ImageResampler, ShrinkingAveragesInsteadOfAliasing)
{
    // A factor of three puts a narrow filter right on single pixels, which
    // would give a checkerboard of black and white instead of grey.
    const QImage source = stripes(300, 240);
    for (const ResampleFilter filter : kFilters) {
        const QImage small = resampleImage(source, 100, 80, filter);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_NEAR(qGreen(small.pixel(x, y)), 128, 12) << x << "," << y;
    }
}

TEST(ImageResampler, TransparentNeighboursDoNotDarkenEdges)
{
    // Opaque red beside fully transparent black: every partly covered pixel
    // must stay pure red, only its alpha falls off.
    QImage source(40, 30, QImage::Format_ARGB32);
    source.fill(Qt::transparent);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            source.setPixel(x, y, qRgba(255, 0, 0, 255));
    const QSize sizes[] = {{97, 31}, {13, 30}, {40, 9}};
    for (const ResampleFilter filter : kFilters) {
        for (const QSize size : sizes) {
            const QImage result = resampleImage(source, size.width(), size.height(), filter);
            ASSERT_EQ(result.format(), QImage::Format_ARGB32);
            int partial = 0;
            for (int y = 0; y < result.height(); ++y) {
                for (int x = 0; x < result.width(); ++x) {
                    const QRgb p = result.pixel(x, y);
                    if (qAlpha(p) == 0)
                        continue;
                    partial += qAlpha(p) < 255;
                    ASSERT_EQ(p & 0xFFFFFFu, 0xFF0000u) << x << "," << y << " alpha " << qAlpha(p);
                }
            }
            if (size.width() != 40)
                EXPECT_GT(partial, 0) << "the edge should be soft";
        }
    }
}

TEST(ImageResampler, RejectsUnusableRequests)
{
    const QImage source = stripes(10, 10);
    EXPECT_TRUE(resampleImage(QImage(), 10, 10, ResampleFilter::bilinear).isNull());
    EXPECT_TRUE(resampleImage(source, 0, 10, ResampleFilter::bilinear).isNull());
    EXPECT_TRUE(resampleImage(source, 10, -1, ResampleFilter::bicubic).isNull());
}

} // namespace
