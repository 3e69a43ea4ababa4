#include "services/image_export_encoder.h"

#include "core/image_decode.h"
#include "services/image_resampler.h"
#include "services/png_encoder.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <QTransform>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cmath>

namespace {

// Rounds half away from zero and clamps; none when the value is not finite.
std::optional<int> roundClamped(double value, int low, int high)
{
    if (!std::isfinite(value))
        return std::nullopt;
    return static_cast<int>(std::clamp(std::round(value), static_cast<double>(low), static_cast<double>(high)));
}

QByteArray failed(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return {};
}

} // namespace

std::optional<QSize> exportTargetSize(QSize size, std::optional<int> presetValue, double scale, bool landscape)
{
    if (size.width() <= 0 || size.height() <= 0 || !std::isfinite(scale) || !(scale > 0))
        return std::nullopt;
    // Landscape form: the longer side across.
    const double w = std::max(size.width(), size.height());
    const double h = std::min(size.width(), size.height());
    double tw = 0;
    double th = 0;
    if (!presetValue) {
        tw = w * scale;
        th = h * scale;
    } else {
        const int preset = std::clamp(*presetValue, kMinExportTargetWidth, kMaxExportSide);
        const auto width = roundClamped(preset * scale, kMinExportTargetWidth, kMaxExportSide);
        if (!width)
            return std::nullopt;
        tw = *width;
        th = tw * h / w;
    }
    // Fit inside the limit keeping the aspect ratio (th <= tw here).
    if (tw > kMaxExportSide) {
        th = th * kMaxExportSide / tw;
        tw = kMaxExportSide;
    }
    const auto outW = roundClamped(tw, 1, kMaxExportSide);
    const auto outH = roundClamped(th, 1, kMaxExportSide);
    if (!outW || !outH)
        return std::nullopt;
    return landscape ? QSize(*outW, *outH) : QSize(*outH, *outW);
}

QImage flattenOverWhite(const QImage& image)
{
    if (image.isNull() || !image.hasAlphaChannel())
        return image;
    QImage flat(image.size(), QImage::Format_RGB32);
    if (flat.isNull())
        return {};
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    return flat;
}

QByteArray encodeJpeg(const QImage& image, int quality)
{
    const QImage flat = flattenOverWhite(image);
    if (flat.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return {};
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(std::clamp(quality, 0, 100));
    if (!writer.write(flat))
        return {};
    return bytes;
}

QByteArray encodeImage(const EncodeRequest& request, QString* error)
{
    try {
        QImage image = decodeImageBytes(request.bytes);
        if (image.isNull())
            return failed(error, QStringLiteral("a imagem de origem não pôde ser lida"));

        const auto target = exportTargetSize(image.size(), request.presetValue, request.scale, request.landscape);
        if (!target)
            return failed(error, QStringLiteral("tamanho de exportação inválido"));

        const bool imageLandscape = image.width() >= image.height();
        if (imageLandscape != request.landscape) {
            // In image coordinates (y down) a positive angle turns clockwise.
            image = image.transformed(QTransform().rotate(90));
            if (image.isNull())
                return failed(error, QStringLiteral("memória insuficiente para girar a imagem"));
        }

        if (*target != image.size()) {
            const bool large = target->width() >= kBilinearFromSide || target->height() >= kBilinearFromSide;
            image = resampleImage(image, target->width(), target->height(),
                                  large ? ResampleFilter::bilinear : ResampleFilter::bicubic);
            if (image.isNull())
                return failed(error, QStringLiteral("memória insuficiente para redimensionar a imagem"));
        }

        const bool png = request.format == QLatin1String("png");
        const QByteArray encoded = png ? encodePng(image) : encodeJpeg(image, request.jpegQuality);
        if (encoded.isEmpty())
            return failed(error, png ? QStringLiteral("falha ao codificar PNG")
                                     : QStringLiteral("falha ao codificar JPEG"));
        return encoded;
    } catch (const std::bad_alloc&) {
        return failed(error, QStringLiteral("memória insuficiente"));
    } catch (const std::exception& e) {
        return failed(error, QString::fromUtf8(e.what()));
    }
}

QFuture<QByteArray> encodeImageInBackground(EncodeRequest request)
{
    return QtConcurrent::run([request = std::move(request)] { return encodeImage(request); });
}
