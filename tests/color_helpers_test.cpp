/*
 * Checks the conversions between ARGB numbers and the hex text shown to the user, the flattening
 * of a colour over black, and the test for a marker too close to its background. Text shows no
 * alpha, so whatever goes out as text and comes back is opaque. Colours with alpha are laid over
 * what lies behind them before they are compared. Nearly all tests are tables, so a new rule
 * usually needs just a new row.
 */
#include "core/color_helpers.h"

#include <gtest/gtest.h>

TEST(ColorHex, TextShowsRedGreenBlueInUpperCase)
{
    const std::pair<uint32_t, const char*> cases[] = {
        {0xFF00E676u, "#00E676"}, {0xD9000000u, "#000000"}, {0xFFffeb3bu, "#FFEB3B"},
        {0x10ABCDEFu, "#ABCDEF"}, {0x00000001u, "#000001"}, {0xFFFFFFFFu, "#FFFFFF"},
    };
    // Alpha is dropped and leading zeros are kept: 0x00000001 reads "#000001".
    for (auto [argb, text] : cases)
        EXPECT_EQ(colorHexText(argb), QString(text)) << std::hex << argb;
}

TEST(ColorHex, PreviewAndApplyAgreeWhereBothAnswer)
{
    // Outer spaces and leading "#" signs are stripped, but a space between digits is refused. In
    // "#80FF0000" the alpha is 0x80 = 128, so red becomes 255 * 128 / 255 = 128, or 0x80. "ABC" is
    // read as the number 0x000ABC, not as the web shorthand AABBCC.
    struct Case {
        const char* text;
        std::optional<uint32_t> preview;
        std::optional<uint32_t> apply;
    } cases[] = {
        {"FF0000", 0xFFFF0000u, 0xFFFF0000u},
        {"#00e676", 0xFF00E676u, 0xFF00E676u},
        {"  ##00E676 ", 0xFF00E676u, 0xFF00E676u},
        // Eight digits: the colour laid over black, as the backdrop shows it.
        {"#80FF0000", 0xFF800000u, 0xFF800000u},
        {"00000000", 0xFF000000u, 0xFF000000u},
        {"FF00E676", 0xFF00E676u, 0xFF00E676u},
        // Shorter texts show no preview but apply as an opaque number.
        {"ABC", std::nullopt, 0xFF000ABCu},
        {"#0", std::nullopt, 0xFF000000u},
        {"12345", std::nullopt, 0xFF012345u},
        // Seven digits and more than eight are refused by both.
        {"1234567", std::nullopt, std::nullopt},
        {"123456789", std::nullopt, std::nullopt},
        {"#12 34", std::nullopt, std::nullopt},
        {"GG0000", std::nullopt, std::nullopt},
        {"-12", std::nullopt, std::nullopt},
        {"+12", std::nullopt, std::nullopt},
        {"0x12", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {" # ", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(previewColorFromHex(c.text), c.preview) << c.text;
        EXPECT_EQ(applyColorFromHex(c.text), c.apply) << c.text;
    }
}

TEST(ColorHex, EveryShownTextAppliesTheOpaqueColour)
{
    // The round trip loses the alpha alone: 0x20123456 is shown as "#123456" and comes back as
    // 0xFF123456.
    for (uint32_t argb : {0xFF00E676u, 0xD9000000u, 0xFF795548u, 0x20123456u})
        EXPECT_EQ(applyColorFromHex(colorHexText(argb)), argb | 0xFF000000u);
}

TEST(ColorBackdrop, LaidOverBlackAndOpaque)
{
    // Each channel is multiplied by alpha / 255: white at 0x40 gives 255 * 64 / 255 = 64, so
    // 0x404040. At alpha 0 the colour vanishes and black remains.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0xFF00E676u, 0xFF00E676u}, {0x80FF0000u, 0xFF800000u}, {0x00FFFFFFu, 0xFF000000u},
        {0xD9000000u, 0xFF000000u}, {0x40FFFFFFu, 0xFF404040u},
    };
    for (auto [value, shown] : cases)
        EXPECT_EQ(backdropColor(value), shown) << std::hex << value;
}

TEST(ColorCloseness, CompositeUsesTheMarkersAlpha)
{
    EXPECT_EQ(compositeOver(0xFFF44336u, 0xFF00E676u), 0xFFF44336u);
    EXPECT_EQ(compositeOver(0x00F44336u, 0xFF00E676u), 0xFF00E676u);
    // Half-transparent white over black: 255 * 128 / 255 = 128, which is 0x80 in each channel.
    EXPECT_EQ(compositeOver(0x80FFFFFFu, 0xFF000000u), 0xFF808080u);
    const OkLab white = toOkLab(0xFFFFFFFFu);
    // White is neutral, so both colour axes are 0; the tolerance allows for rounding in the
    // conversion.
    EXPECT_NEAR(white.lightness, 1.0, 1e-4);
    EXPECT_NEAR(white.a, 0.0, 1e-4);
    EXPECT_NEAR(white.b, 0.0, 1e-4);
}

TEST(ColorCloseness, MarkersAKeyerWouldCutOut)
{
    constexpr uint32_t chromaGreen = 0xFF00E676u;
    constexpr uint32_t blue = 0xFF2196F3u;
    constexpr uint32_t grey = 0xFF808080u;
    constexpr uint32_t white = 0xFFFFFFFFu;
    // The marker is judged as it looks on the background. Red at alpha 0x1F over the green screen
    // comes to about (31, 202, 104), which is still green. Black at 0xD9 comes to about (0, 34,
    // 18): the hue is the screen's, yet it is too dark to count as close, so hue alone doesn't
    // decide. Among greys, 0x20 lies about 0.24 above black in OkLab lightness, while 0xF0 lies
    // only about 0.04 below white.
    struct Case {
        uint32_t marker, background;
        bool close;
        const char* why;
    } cases[] = {
        {chromaGreen, chromaGreen, true, "same colour"},
        {0xFF00C853u, chromaGreen, true, "darker shade of the screen"},
        {0xFF00FF00u, chromaGreen, true, "pure green on chroma green"},
        {0xFF4CAF50u, chromaGreen, true, "the palette's green"},
        {0xFF1B5E20u, chromaGreen, true, "dark green keeps the hue"},
        {0xFF76FF03u, chromaGreen, true, "light yellow-green"},
        {0x1FFF0000u, chromaGreen, true, "red at 12 %: mostly screen"},
        {0x00FFFFFFu, chromaGreen, true, "fully transparent"},
        {white, chromaGreen, false, "white"},
        {0xD9000000u, chromaGreen, false, "the palette's black"},
        {0xFFF44336u, chromaGreen, false, "red"},
        {0xFF00BCD4u, chromaGreen, false, "cyan"},
        {0xFFCDDC39u, chromaGreen, false, "lime"},
        {0xFF009688u, chromaGreen, false, "teal"},
        {0xFFB9F6CAu, chromaGreen, false, "pale green"},
        {0xFF838383u, chromaGreen, false, "grey"},
        {0xFF1E88E5u, blue, true, "darker blue on a blue screen"},
        {0xFF3F51B5u, blue, true, "indigo on a blue screen"},
        {0xFF00E676u, blue, false, "green on a blue screen"},
        {white, blue, false, "white on a blue screen"},
        // Unsaturated screens: only a nearby colour in every respect.
        {0xFF838383u, grey, true, "grey on grey"},
        {0xFF009688u, grey, false, "teal has the grey's lightness but a hue"},
        {0xFF202020u, 0xFF000000u, false, "dark grey on black"},
        {0xFFFFEB3Bu, white, false, "yellow on white"},
        {0xFFF0F0F0u, white, true, "near-white on white"},
        // A stored background with alpha is compared as it shows: over black.
        {0xFF000000u, 0x00FFFFFFu, true, "black on a transparent white, which shows black"},
        {white, 0x00FFFFFFu, false, "white on a transparent white, which shows black"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isColorCloseToBackground(c.marker, c.background), c.close) << c.why;
}
