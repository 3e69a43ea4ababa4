/*
 * Checks the raw image format, a 16-byte header followed by 32-bit premultiplied pixel rows, and
 * the opacity curve of the logo fade. encodeRawImage produces the bytes, decodeRawImage and
 * viewRawImage turn them back into a QImage, and loadRawImage does so from a resource path.
 * Damaged or absent input gives a null image.
 */
#include "ui/logo_fade.h"
#include "ui/raw_image.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(RawImage, RoundTripsAndRefusesDamage)
{
    // Width, height and every pixel's colour and alpha vary, so swapped axes or shifted rows can't
    // pass.
    QImage image(7, 3, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x)
            image.setPixel(x, y, qPremultiply(qRgba(x * 30, y * 80, 200, 50 + x * 20)));
    const QByteArray raw = encodeRawImage(image);
    const auto* data = reinterpret_cast<const uchar*>(raw.constData());
    EXPECT_EQ(decodeRawImage(data, raw.size()), image);

    EXPECT_TRUE(decodeRawImage(data, raw.size() - 1).isNull()); // truncated
    QByteArray badMagic = raw;
    badMagic[0] = 'X';
    EXPECT_TRUE(decodeRawImage(reinterpret_cast<const uchar*>(badMagic.constData()), badMagic.size()).isNull());
    QByteArray huge = raw;
    huge[11] = char(0x7f); // width far beyond the limit
    EXPECT_TRUE(decodeRawImage(reinterpret_cast<const uchar*>(huge.constData()), huge.size()).isNull());
    EXPECT_TRUE(loadRawImage(QStringLiteral(":/no/such/file")).isNull());
}

TEST(RawImage, AViewSharesTheRowsAndNeverWritesThem)
{
    QImage image(5, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(qPremultiply(qRgba(10, 200, 30, 128)));
    const QByteArray raw = encodeRawImage(image);
    const auto* data = reinterpret_cast<const uchar*>(raw.constData());
    const QImage view = viewRawImage(data, raw.size());
    EXPECT_EQ(view, image);
    // Equal addresses prove that nothing was copied, so the view is valid only while `raw` lives.
    EXPECT_EQ(view.constBits(), data + 16);
    // QImage copies on write: setPixel gives `written` its own pixels and leaves the encoded bytes
    // alone.
    QImage written = view;
    written.setPixel(0, 0, 0);
    EXPECT_EQ(decodeRawImage(data, raw.size()), image);
    EXPECT_TRUE(viewRawImage(data, raw.size() - 1).isNull());

    // Rows that are not aligned for 32-bit pixels are copied.
    QByteArray room(raw.size() + 4, '\0');
    // Finds a start that puts the rows off a 4-byte boundary. From an aligned buffer, offset 0
    // fails and 1 is taken, well within the 4 spare bytes.
    int offset = 0;
    while ((reinterpret_cast<quintptr>(room.constData()) + offset + 16) % 4 == 0)
        ++offset;
    std::memcpy(room.data() + offset, raw.constData(), size_t(raw.size()));
    const auto* odd = reinterpret_cast<const uchar*>(room.constData()) + offset;
    const QImage copied = viewRawImage(odd, raw.size());
    EXPECT_EQ(copied, image);
    EXPECT_NE(copied.constBits(), odd + 16);
}

TEST(RawImage, BakedSplashArtworkIsEmbedded)
{
    const QImage logo = loadRawImage(QStringLiteral(":/assets/logo_dourado.qbraw"));
    ASSERT_FALSE(logo.isNull());
    // Faded at build time: the corners are transparent, the centre is not.
    EXPECT_EQ(qAlpha(logo.pixel(0, 0)), 0);
    EXPECT_FALSE(loadRawImage(QStringLiteral(":/assets/quellbrix_icon.qbraw")).isNull());
}

TEST(LogoFade, OpacityStops)
{
    // Opacity is 1 up to 0.62, falls linearly to 0.95 at 0.84, then to 0 at 1 and stays there. The
    // other points are midpoints: 0.73 gives (1 + 0.95) / 2 = 0.975, and 0.92 gives 0.475.
    struct Case {
        qreal t, opacity;
    } cases[] = {{0, 1}, {0.62, 1}, {0.73, 0.975}, {0.84, 0.95}, {0.92, 0.475}, {1.0, 0}, {1.5, 0}};
    for (const auto& c : cases)
        EXPECT_NEAR(logo_fade::opacityAt(c.t), c.opacity, 1e-9) << c.t;
}
