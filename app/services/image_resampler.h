#pragma once

#include <QImage>

enum class ResampleFilter { bilinear, bicubic };

// Resizes the image to exactly width x height with a separable filter: a
// triangle for bilinear, Catmull-Rom (Keys, a = -0.5) for bicubic. When
// shrinking, the filter is widened by the reduction factor so that the result
// is antialiased. Translucent pixels are weighted by their alpha, so colour
// does not bleed from transparent areas. The work is split over the cores.
// Returns Format_ARGB32 (non-premultiplied) when some source pixel is not
// fully opaque, Format_RGB32 otherwise; a null image when the source is null,
// a size is not positive, or memory runs out.
QImage resampleImage(const QImage& source, int width, int height, ResampleFilter filter);
