#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

// A raster stored as is: "QBRAW1\0\0", width and height (little-endian 32-bit),
// then premultiplied ARGB32 rows. Reading it needs no decoding: used for
// artwork that must be on screen at once.
QByteArray encodeRawImage(const QImage& image);
// A copy of the rows.
QImage decodeRawImage(const uchar* data, qsizetype size);
// The rows where they lie, not copied: `data` must outlive the image and
// every copy of it (a write to the image makes its own copy first). A copy
// when the rows are not aligned for 32-bit pixels.
QImage viewRawImage(const uchar* data, qsizetype size);
// Reads a raw image from a file or resource; a null image when it is not one.
// An uncompressed resource is viewed where it lies (the program's resources
// stay loaded), so a large one costs no fresh memory.
QImage loadRawImage(const QString& path);
