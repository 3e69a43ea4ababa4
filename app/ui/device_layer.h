#pragma once

#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cmath>

// Makes `layer` a picture of `widget`'s whole area in device pixels at
// `dpr`, for a cached layer painted in logical coordinates. The pixmap is
// made anew only when its pixel size changes; its content is left to the
// caller to paint over.
inline void fitLayerTo(QPixmap& layer, const QWidget& widget, qreal dpr)
{
    const QSize pixels(std::max(1, int(std::ceil(widget.width() * dpr))),
                       std::max(1, int(std::ceil(widget.height() * dpr))));
    if (layer.size() != pixels)
        layer = QPixmap(pixels);
    layer.setDevicePixelRatio(dpr);
}
