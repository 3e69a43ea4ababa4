#pragma once

#include <QString>
#include <cstdint>
#include <optional>

// Colours are 32-bit ARGB values (0xAARRGGBB) throughout.

// "#" and six upper-case hexadecimal digits for red, green and blue; the
// alpha byte is not shown (0xD9000000 gives "#000000").
QString colorHexText(uint32_t argb);

// What a background colour shows as: laid over black, so that a backdrop is
// always opaque and never shows what was drawn before it (0x80FF0000 gives
// 0xFF800000). Opaque colours are returned unchanged.
uint32_t backdropColor(uint32_t argb);

// The colour a hex field previews while it is edited: every "#" and the
// surrounding spaces removed, exactly six digits give an opaque colour and
// exactly eight give alpha, red, green and blue laid over black
// (backdropColor). Anything else gives nothing.
std::optional<uint32_t> previewColorFromHex(const QString& text);

// The colour a hex field applies, or nothing when the text is not valid hex:
// every "#" and the surrounding spaces removed, one to six digits give the
// opaque colour 0xFF000000 + value ("ABC" gives 0xFF000ABC); eight digits
// give the same opaque colour the preview shows. Seven digits, more than
// eight, inner spaces, signs or an empty text are refused.
std::optional<uint32_t> applyColorFromHex(const QString& text);

// A colour in the OKLab space (lightness 0..1, a and b roughly -0.4..0.4).
struct OkLab {
    double lightness = 0;
    double a = 0;
    double b = 0;
};
// The OKLab coordinates of a colour's red, green and blue (alpha ignored).
OkLab toOkLab(uint32_t argb);

// `marker` laid over the opaque red, green and blue of `background` with the
// marker's alpha; the result is opaque.
uint32_t compositeOver(uint32_t marker, uint32_t background);

// Backgrounds with at least this OKLab chroma are treated as a chroma-key
// screen; weaker ones as a luminance key (white, grey, black).
inline constexpr double kChromaKeyMinBackgroundChroma = 0.08;
// On a chroma-key screen a marker is close when its chroma-hue distance (OKLab
// a/b plane, lightness ignored) is below this fraction of the screen's chroma.
inline constexpr double kChromaKeyHueDistanceFraction = 0.5;
// On any background a marker is close when its full OKLab distance is below this.
inline constexpr double kMaxCloseDeltaE = 0.1;

// True when a keyer cutting out `background` (as backdropColor shows it) would
// likely cut out a marker of colour `marker` too. The marker is first laid
// over the background with its
// alpha (a faint marker counts with what shows of it). Close means: a full
// OKLab distance below kMaxCloseDeltaE, or, when the background's chroma is
// at least kChromaKeyMinBackgroundChroma, a distance in the a/b plane below
// kChromaKeyHueDistanceFraction of that chroma.
bool isColorCloseToBackground(uint32_t marker, uint32_t background);
