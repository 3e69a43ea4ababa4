#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <functional>

// Largest decoded raster accepted, in bytes (at 4 bytes a pixel): room for the
// largest export (10000 x 10000) and the largest export rendering. Claims
// above it are refused before any pixel memory is taken.
inline constexpr qint64 kMaxDecodedImageBytes = 512ll * 1024 * 1024;

// Decodes the first frame of encoded image bytes (PNG, JPEG, WEBP, ...).
// Returns a null image when the bytes cannot be decoded, are truncated, or
// claim a raster larger than kMaxDecodedImageBytes.
QImage decodeImageBytes(const QByteArray& bytes);
// The same, scaled down (keeping the aspect ratio) to fit within `maxPixels`
// when it is larger; an invalid or empty `maxPixels` means no limit.
QImage decodeImageBytes(const QByteArray& bytes, QSize maxPixels);

// Decodes the first frame at the size `sizeFor` gives for the size the bytes
// claim (an invalid size: as claimed). Formats that can decode straight at a
// smaller size (JPEG) do so; others are decoded whole, then reduced with an
// area filter. Null under the same conditions as decodeImageBytes.
QImage decodeImageBytesAt(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor);

// The pixel size the bytes claim, without decoding pixels; invalid when unknown.
QSize probeImageSize(const QByteArray& bytes);

// Reads a PNG file or resource with Qt's built-in decoder only, without
// probing (and so loading) the image-format plugins. For the program's own
// artwork, where start-up time matters.
QImage loadBuiltInPng(const QString& path);
