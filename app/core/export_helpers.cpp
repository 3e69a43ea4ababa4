/*
 * Maps export size labels to target widths and works out the size text for a picture. All lookups
 * go through findPreset, which compares labels exactly. computeDimsForPreset needs only the
 * source's pixel size, taken from probeImageSize, then scales it to the preset's width or by the
 * scale alone, and gives a dash where no usable size comes out.
 */
#include "core/export_helpers.h"

#include "core/image_decode.h"

#include <algorithm>
#include <cmath>

const std::vector<ExportSizePreset>& exportSizePresets()
{
    static const std::vector<ExportSizePreset> presets = {
        {QStringLiteral("Original"), std::nullopt}, {QStringLiteral("Mobile (360w)"), 360},
        {QStringLiteral("Mobile HD (720w)"), 720},  {QStringLiteral("Tablet (1280w)"), 1280},
        {QStringLiteral("Notebook (1366w)"), 1366}, {QStringLiteral("Desktop / 1080p (1920w)"), 1920},
        {QStringLiteral("TV 4K (3840w)"), 3840},
    };
    return presets;
}

namespace {
const ExportSizePreset* findPreset(const std::vector<ExportSizePreset>& presets, const QString& label)
{
    const auto it = std::find_if(presets.begin(), presets.end(),
                                 [&](const ExportSizePreset& preset) { return preset.label == label; });
    // Points into the vector passed in, so the result is valid only while that vector lives
    // unchanged.
    return it == presets.end() ? nullptr : &*it;
}
} // namespace

std::optional<int> exportPresetWidth(const QString& label)
{
    const ExportSizePreset* preset = findPreset(exportSizePresets(), label);
    return preset ? preset->targetWidth : std::nullopt;
}

bool isExportSizeLabel(const QString& label)
{
    return findPreset(exportSizePresets(), label) != nullptr;
}

double roundHalfAwayFromZero(double value)
{
    return std::round(value);
}

QSizeF resolveExportCanvasSizeLikeScreenshot(QSizeF size)
{
    return {std::max(size.width(), 1.0), std::max(size.height(), 1.0)};
}

QString computeDimsForPreset(bool landscape, const std::optional<QByteArray>& sourcePng, const QString& label,
                             const std::vector<ExportSizePreset>& presets, double scale)
{
    static const QString dash = QStringLiteral("—");
    if (!sourcePng || sourcePng->isEmpty())
        return dash;
    const QSize source = probeImageSize(*sourcePng);
    if (!source.isValid() || source.isEmpty())
        return dash;
    const double iw = source.width();
    const double ih = source.height();
    const ExportSizePreset* preset = findPreset(presets, label);
    double a = 0;
    double b = 0;
    // A label missing from `presets` takes the else branch, just like an entry without a width.
    if (preset && preset->targetWidth) {
        // The height follows from the rounded width: a 1920 x 1080 source at 360 and scale 1 gives
        // a = 360 and b = 202.5, rounded to 203.
        a = roundHalfAwayFromZero(*preset->targetWidth * scale);
        b = roundHalfAwayFromZero(ih * a / iw);
    } else {
        a = roundHalfAwayFromZero(iw * scale);
        b = roundHalfAwayFromZero(ih * scale);
    }
    // Must come before the casts below, since converting a double outside the range of long long
    // is undefined.
    if (!std::isfinite(a) || !std::isfinite(b) || std::abs(a) > 1e15 || std::abs(b) > 1e15)
        return dash;
    const auto first = static_cast<long long>(std::max(landscape ? a : b, 1.0));
    const auto second = static_cast<long long>(std::max(landscape ? b : a, 1.0));
    return QStringLiteral("%1 x %2 px").arg(first).arg(second);
}
