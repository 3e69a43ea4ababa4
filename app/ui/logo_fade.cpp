/*
 * Fades an image by scaling each pixel with an opacity taken from its distance to a centre,
 * measured in radii.
 */
#include "ui/logo_fade.h"

#include <algorithm>
#include <cmath>

namespace logo_fade {

qreal opacityAt(qreal t)
{
    if (t <= kOpaqueUntil)
        return 1.0;
    // Linear between the stops: t = 0.73 is halfway and gives 0.975.
    if (t <= kMidStop)
        return 1.0 + (kMidOpacity - 1.0) * (t - kOpaqueUntil) / (kMidStop - kOpaqueUntil);
    if (t < 1.0)
        return kMidOpacity * (1.0 - t) / (1.0 - kMidStop);
    return 0.0;
}

QImage apply(QImage image)
{
    if (image.isNull())
        return image;
    // Premultiplied pixels fade correctly when all four channels are scaled by one factor.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const qreal w = image.width();
    const qreal h = image.height();
    const qreal cx = w / 2;
    const qreal cy = h / 2 - kCentreLift * h;
    const qreal radius = kRadiusFactor * std::min(w, h);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        // Distances are measured from pixel centres, hence the half.
        const qreal dy = y + 0.5 - cy;
        for (int x = 0; x < image.width(); ++x) {
            const qreal dx = x + 0.5 - cx;
            const qreal opacity = opacityAt(std::sqrt(dx * dx + dy * dy) / radius);
            if (opacity >= 1.0)
                continue;
            // Opacity in 256ths: 0.5 becomes 128, and a channel of 200 becomes 200 * 128 >> 8 =
            // 100.
            const int f = int(std::lround(opacity * 256));
            const QRgb p = row[x];
            row[x] = qRgba((qRed(p) * f) >> 8, (qGreen(p) * f) >> 8, (qBlue(p) * f) >> 8, (qAlpha(p) * f) >> 8);
        }
    }
    return image;
}

} // namespace logo_fade
