#pragma once

#include <QImage>

// The splash logo's radial transparency mask, in the logo's own proportions:
// opaque out to 62 % of the radius, 95 % opaque at 84 %, transparent at 100 %;
// centre 1 % of the height above the middle; radius 0.94 x the shorter side.
namespace logo_fade {
inline constexpr qreal kOpaqueUntil = 0.62;
inline constexpr qreal kMidStop = 0.84;
inline constexpr qreal kMidOpacity = 0.95;
inline constexpr qreal kRadiusFactor = 0.94;
inline constexpr qreal kCentreLift = 0.01;

// Opacity of the mask at a distance of `t` radii from its centre.
qreal opacityAt(qreal t);

// The image, premultiplied, with the mask applied. Plain pixel arithmetic
// (no QPainter), so it is safe on any thread at any time.
QImage apply(QImage image);
} // namespace logo_fade
