#pragma once

#include "models/preset_item.h"

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <optional>

// Where a preset's background image comes from: the Base64 bytes it carries,
// else the file it names.
namespace preset_background {

// The background bytes of a stored preset, for drawing its picture: the
// Base64 text when present, not blank and valid; else the whole file at the
// path when present, not blank and readable; else nothing. Never fails.
std::optional<QByteArray> loadPresetBackgroundBytes(const PresetItem& preset);

// The background that applying a preset puts on the canvas: bytes decoded
// from a non-empty Base64 text (none at all when that text is not valid
// Base64), else the path when its file exists, else nothing.
struct ApplyBackground {
    QByteArray bytes; // empty when the background is not from bytes
    QString path;     // empty when the background is not from a file
};
ApplyBackground resolveApplyBackground(const PresetItem& preset);

// The picture behind a preset's live miniature, decoded to at most `maxPixels`
// (aspect kept; never enlarged): from the Base64 text when present and not
// blank (a null image, so the plain colour, when it does not decode); from the
// path only when there is no such text. Null when there is no image.
QImage miniatureBackgroundImage(const PresetItem& preset, QSize maxPixels);

// Decodes image bytes, reduced while decoding where the format allows so that
// the result fits `maxPixels` (aspect kept; never enlarged). Null when the
// bytes do not decode.
QImage decodeScaledToFit(const QByteArray& bytes, QSize maxPixels);

} // namespace preset_background
