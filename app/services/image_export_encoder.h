#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSize>
#include <QString>

#include <optional>

// What the export dialog asks of the encoder.
struct EncodeRequest {
    QByteArray bytes;               // source PNG
    QString format;                 // "png" gives PNG, anything else JPEG
    std::optional<int> presetValue; // target width, none for "Original"
    double scale = 1.0;
    int jpegQuality = 90;
    bool landscape = true;
};

// Output dimensions for an image of `size` (already turned): without a target
// width, the size times `scale` (unchanged when the scale is exactly 1),
// rounded half away from zero and clamped to 1..10000; with a target width P,
// P clamped to 100..10000, times `scale`, rounded and clamped to 100..10000,
// and the height following the aspect ratio, clamped to 1..10000. None when a
// value is not finite or the size is empty.
std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale);

// Decodes the source, turns it a quarter turn clockwise when the requested
// orientation differs from the image's (a square counts as landscape),
// resizes it to exportTargetSize (bilinear when a side is 3000 or more,
// bicubic otherwise) and encodes PNG or JPEG with the requested quality.
// Never throws; on any failure returns request.bytes unchanged.
QByteArray encodeImage(const EncodeRequest& request);

// Runs encodeImage on a background worker over its own copy of the request.
QFuture<QByteArray> encodeImageInBackground(EncodeRequest request);
