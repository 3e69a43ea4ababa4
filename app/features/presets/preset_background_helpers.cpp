/*
 * Picks a preset's background from its Base64 text or its file, under a different rule for each of
 * three uses. The text comes first in each of them. Loading for the stored picture moves on to the
 * file when the text does not decode, while applying and the miniature stop there and give no
 * image.
 */
#include "features/presets/preset_background_helpers.h"

#include "core/image_decode.h"
#include "models/json_helpers.h"

#include <QFile>
#include <QFileInfo>

namespace preset_background {

namespace {

// A missing text and one of white space alone count the same, so neither hides the file path
// behind it.
template <typename Text> bool isBlank(const std::optional<Text>& text)
{
    return !text || text->trimmed().isEmpty();
}

std::optional<QByteArray> decodeB64(const QByteArray& text)
{
    return decodeBase64Strict(text.trimmed());
}

std::optional<QByteArray> readWholeFile(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only the error state tells a short read
    // from a whole file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

} // namespace

std::optional<QByteArray> loadPresetBackgroundBytes(const PresetItem& preset)
{
    if (!isBlank(preset.backgroundImageB64)) {
        if (auto bytes = decodeB64(*preset.backgroundImageB64))
            return bytes;
    }
    if (!isBlank(preset.backgroundImagePath)) {
        if (auto bytes = readWholeFile(*preset.backgroundImagePath))
            return bytes;
    }
    return std::nullopt;
}

ApplyBackground resolveApplyBackground(const PresetItem& preset)
{
    ApplyBackground background;
    // Tests for empty, not blank: a text of spaces enters this branch, whose outcome is final, so
    // the path is not looked at even when its file exists.
    if (preset.backgroundImageB64 && !preset.backgroundImageB64->isEmpty()) {
        if (auto bytes = decodeB64(*preset.backgroundImageB64))
            background.bytes = std::move(*bytes);
        return background;
    }
    if (preset.backgroundImagePath && !preset.backgroundImagePath->isEmpty() &&
        QFileInfo::exists(*preset.backgroundImagePath))
        background.path = *preset.backgroundImagePath;
    return background;
}

QImage miniatureBackgroundImage(const PresetItem& preset, QSize maxPixels)
{
    if (!isBlank(preset.backgroundImageB64)) {
        const auto bytes = decodeB64(*preset.backgroundImageB64);
        return bytes ? decodeScaledToFit(*bytes, maxPixels) : QImage();
    }
    if (!isBlank(preset.backgroundImagePath)) {
        if (auto bytes = readWholeFile(*preset.backgroundImagePath))
            return decodeScaledToFit(*bytes, maxPixels);
    }
    return {};
}

QImage decodeScaledToFit(const QByteArray& bytes, QSize maxPixels)
{
    return decodeImageBytes(bytes, maxPixels);
}

} // namespace preset_background
