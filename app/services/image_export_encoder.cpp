#include "services/image_export_encoder.h"

#include "core/image_decode.h"
#include "services/image_resampler.h"
#include "services/png_encoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxSide = 10000;
constexpr int kMinTargetWidth = 100;
// From this many pixels on a side the cheaper bilinear filter is used.
constexpr int kBilinearFromSide = 3000;

// Rounds half away from zero and clamps; none when the value is not finite.
std::optional<int> roundClamped(double value, int low, int high)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return static_cast<int>(std::clamp(std::round(value), static_cast<double>(low), static_cast<double>(high)));
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image))
        return {};
    return bytes;
}

} // namespace

std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale)
{
    const int w = size.width();
    const int h = size.height();
    if (w <= 0 || h <= 0 || !std::isfinite(scale))
        return std::nullopt;
    if (!presetValue) {
        if (scale == 1.0)
            return size;
        const auto tw = roundClamped(w * scale, 1, kMaxSide);
        const auto th = roundClamped(h * scale, 1, kMaxSide);
        if (!tw || !th)
            return std::nullopt;
        return QSize(*tw, *th);
    }
    const int preset = std::clamp(*presetValue, kMinTargetWidth, kMaxSide);
    const auto tw = roundClamped(preset * scale, kMinTargetWidth, kMaxSide);
    if (!tw)
        return std::nullopt;
    const auto th = roundClamped(static_cast<double>(*tw) * h / w, 1, kMaxSide);
    if (!th)
        return std::nullopt;
    return QSize(*tw, *th);
}

QByteArray encodeImage(const EncodeRequest& request)
{
    try {
        QImage image = decodeImageBytes(request.bytes);
        if (image.isNull())
            return request.bytes;

        const bool imageLandscape = image.width() >= image.height();
        if (imageLandscape != request.landscape) {
            // In image coordinates (y down) a positive angle turns clockwise.
            image = image.transformed(QTransform().rotate(90));
            if (image.isNull())
                return request.bytes;
        }

        const auto target = exportTargetSize(image.size(), request.presetValue, request.scale);
        if (!target)
            return request.bytes;
        if (*target != image.size()) {
            const bool large = target->width() >= kBilinearFromSide || target->height() >= kBilinearFromSide;
            image = resampleImage(image, target->width(), target->height(),
                                  large ? ResampleFilter::bilinear : ResampleFilter::bicubic);
            if (image.isNull())
                return request.bytes;
        }

        const QByteArray encoded =
            request.format == QLatin1String("png") ? encodePng(image) : encodeJpeg(image, request.jpegQuality);
        return encoded.isEmpty() ? request.bytes : encoded;
    } catch (...) {
        return request.bytes;
    }
}

QFuture<QByteArray> encodeImageInBackground(EncodeRequest request)
{
    return QtConcurrent::run([request = std::move(request)] { return encodeImage(request); });
}
