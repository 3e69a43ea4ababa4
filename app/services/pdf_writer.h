#pragma once

#include <QByteArray>
#include <QImage>

// A one-page PDF whose page measures image.width() x image.height() points,
// with no margins, holding the image stretched over the whole page. A page
// with a side above 14,400 points (the most common readers accept) gets a
// /UserUnit above 1 instead: the page then measures at most 14,400 units a
// side and still image.width() x image.height() points. The image
// is embedded losslessly: 8-bit RGB compressed with Flate and PNG predictors,
// plus an 8-bit /SMask when some pixel is not fully opaque. Returns empty
// bytes for a null image. May throw std::bad_alloc when memory runs out.
QByteArray buildSingleImagePdf(const QImage& image);
