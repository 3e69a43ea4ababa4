/*
 * Parses and prints hex colours, flattens transparency and judges whether a marker would vanish
 * with its background. Both parsers share hexDigits and differ only in the lengths they accept.
 * The closeness test flattens the background over black, then the marker over that, and compares
 * the two in OKLab.
 */
#include "core/color_helpers.h"

#include <cmath>

namespace {

// The text between the "#" marks and surrounding spaces, or nothing when it
// holds anything but hexadecimal digits.
std::optional<QString> hexDigits(const QString& text)
{
    QString digits = text;
    // Marks go before trimming, so the space in "# 12AB34" is at the edge by then and is removed
    // too.
    digits.remove(QLatin1Char('#'));
    digits = digits.trimmed();
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
        if (!hex)
            return std::nullopt;
    }
    return digits;
}

// Callers pass one to eight checked digits, so the value fits 32 bits and parsing cannot fail.
uint32_t readHex(const QString& digits)
{
    return uint32_t(digits.toULongLong(nullptr, 16));
}

double linearFromSrgb(int channel)
{
    const double c = channel / 255.0;
    // The sRGB curve is linear near black: channel 10 (0.039) is divided, channel 11 (0.043) takes
    // the power branch.
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

QString colorHexText(uint32_t argb)
{
    return QLatin1Char('#') + QStringLiteral("%1").arg(argb & 0x00FFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

uint32_t backdropColor(uint32_t argb)
{
    return compositeOver(argb, 0xFF000000u);
}

std::optional<uint32_t> previewColorFromHex(const QString& text)
{
    const std::optional<QString> digits = hexDigits(text);
    if (!digits)
        return std::nullopt;
    if (digits->size() == 6)
        return 0xFF000000u | readHex(*digits);
    if (digits->size() == 8)
        return backdropColor(readHex(*digits));
    return std::nullopt;
}

std::optional<uint32_t> applyColorFromHex(const QString& text)
{
    const std::optional<QString> digits = hexDigits(text);
    if (!digits)
        return std::nullopt;
    // Short text counts as a number with leading zeros, so "F" is a faint blue, 0xFF00000F.
    if (digits->size() <= 6)
        return 0xFF000000u + readHex(*digits);
    if (digits->size() == 8)
        return backdropColor(readHex(*digits));
    return std::nullopt;
}

OkLab toOkLab(uint32_t argb)
{
    const double r = linearFromSrgb(int((argb >> 16) & 0xFF));
    const double g = linearFromSrgb(int((argb >> 8) & 0xFF));
    const double b = linearFromSrgb(int(argb & 0xFF));
    // The cone mix needs linear light, and the cube root must come between the two matrices; black
    // gives zero throughout.
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return OkLab{0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
                 1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
                 0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

uint32_t compositeOver(uint32_t marker, uint32_t background)
{
    const double alpha = ((marker >> 24) & 0xFF) / 255.0;
    uint32_t out = 0xFF000000u;
    for (int shift : {16, 8, 0}) {
        const double m = (marker >> shift) & 0xFF;
        const double b = (background >> shift) & 0xFF;
        // A weighted mean of two bytes stays within 0..255, so no channel spills into its
        // neighbour: 0x80FFFFFF over black gives 0xFF808080.
        out |= uint32_t(std::lround(m * alpha + b * (1.0 - alpha))) << shift;
    }
    return out;
}

bool isColorCloseToBackground(uint32_t marker, uint32_t backgroundValue)
{
    const uint32_t background = backdropColor(backgroundValue);
    const OkLab screen = toOkLab(background);
    const OkLab shown = toOkLab(compositeOver(marker, background));
    const double da = shown.a - screen.a;
    const double db = shown.b - screen.b;
    const double dl = shown.lightness - screen.lightness;
    if (std::sqrt(dl * dl + da * da + db * db) < kMaxCloseDeltaE)
        return true;
    const double screenChroma = std::hypot(screen.a, screen.b);
    // A nearly grey background has no useful hue, so only the full distance above decides there.
    if (screenChroma < kChromaKeyMinBackgroundChroma)
        return false;
    // On 0xFF00FF00, the marker 0xFF008000 has about 0.6 of the screen's a and b. Its distance is
    // 0.4 of the chroma, so it counts as close although it is much darker.
    return std::hypot(da, db) < kChromaKeyHueDistanceFraction * screenChroma;
}
