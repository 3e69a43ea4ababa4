#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A raster stored as is: "QBRAW1\0\0", width and height (little-endian 32-bit),
// then premultiplied ARGB32 rows. Reading it is a copy, with no decoding:
// used for artwork that must be on screen at once.
QByteArray encodeRawImage(const QImage& image);
QImage decodeRawImage(const uchar* data, qsizetype size);
// Reads a raw image from a file or resource; a null image when it is not one.
QImage loadRawImage(const QString& path);
