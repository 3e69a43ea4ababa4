#pragma once

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

// Every side of an exported image lies within 1..kMaxExportSide pixels; a
// target width lies within kMinExportTargetWidth..kMaxExportSide.
inline constexpr int kMaxExportSide = 10000;
inline constexpr int kMinExportTargetWidth = 100;
// From this many pixels on a side resizing uses the cheaper bilinear filter.
inline constexpr int kBilinearFromSide = 3000;

// What the export dialog asks of the encoder.
struct EncodeRequest {
    QByteArray bytes;               // source PNG
    QString format;                 // "png" gives PNG, anything else JPEG
    std::optional<int> presetValue; // target width, none for "Original"
    double scale = 1.0;
    int jpegQuality = 90;
    bool landscape = true;
};

// Output dimensions for a source of `size` (as rendered, not turned). The
// export is defined in landscape form first: the source's longer side taken
// as its width. Without a target width that form is scaled by `scale`; with
// a target width P, P is clamped to 100..10000, multiplied by `scale`,
// rounded and clamped to 100..10000 again, and the height follows the aspect
// ratio. Either way the result keeps the aspect ratio and is fitted inside
// 10000 x 10000 (never stretched), sides rounded half away from zero and at
// least 1. A portrait request gets that landscape size turned (height and
// width swapped), so a label means the same picture in both orientations.
// Nothing when a value is not finite or the size is empty.
std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale, bool landscape);

// The image composited over opaque white (what a viewer shows for a format
// without alpha); opaque images come back unchanged.
QImage flattenOverWhite(const QImage& image);

// JPEG bytes of the image at `quality` (alpha composited over white first),
// or empty bytes when the encoder fails.
QByteArray encodeJpeg(const QImage& image, int quality);

// Decodes the source, turns it a quarter turn clockwise when the requested
// orientation differs from the image's (a square counts as landscape),
// resizes it to exportTargetSize (bilinear when a side is 3000 or more,
// bicubic otherwise) and encodes PNG or JPEG (over white) with the requested
// quality. Returns the encoded bytes; on any failure (a source that does not
// decode, a non-finite size, an encoder error, memory running out) returns
// empty bytes and, when `error` is given, sets it to the reason.
QByteArray encodeImage(const EncodeRequest& request, QString* error = nullptr);

// Runs encodeImage on a background worker over its own copy of the request.
QFuture<QByteArray> encodeImageInBackground(EncodeRequest request);
