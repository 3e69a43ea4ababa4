/*
 * Turns encoded images into a QImage, or reads just their size, through QImageReader. The
 * functions that take bytes share configure(), which sets the memory limit and checks that the
 * format is readable. Both decoding paths then refuse an oversized claim, ask the format for a
 * smaller raster if it can give one, and rescale afterwards if the result still differs from what
 * was asked. Failures come back as a null image or an invalid size.
 */
#include "core/image_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool configure(QImageReader& reader)
{
    // The limit is in megabytes; it guards against small files that claim
    // enormous rasters.
    reader.setAllocationLimit(static_cast<int>(kMaxDecodedImageBytes / (1024 * 1024)));
    // Orientation stored in the file is not applied, so the decoded picture keeps the same axes as
    // reader.size().
    reader.setAutoTransform(false);
    return reader.canRead();
}

} // namespace

QImage decodeImageBytes(const QByteArray& bytes)
{
    return decodeImageBytes(bytes, QSize());
}

QImage decodeImageBytes(const QByteArray& bytes, QSize maxPixels)
{
    if (bytes.isEmpty())
        return {};
    // The buffer works on this array by pointer and the reader on the buffer, so they are declared
    // in this order and destroyed in reverse.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    if (!configure(reader))
        return {};
    const QSize claimed = reader.size();
    // Widened before multiplying: 40000 x 40000 x 4 is 6.4 billion, too much for a 32-bit int.
    if (claimed.isValid() && static_cast<qint64>(claimed.width()) * claimed.height() * 4 > kMaxDecodedImageBytes)
        return {};
    const bool bounded = maxPixels.isValid() && !maxPixels.isEmpty();
    const bool reduce = bounded && claimed.isValid() &&
                        (claimed.width() > maxPixels.width() || claimed.height() > maxPixels.height());
    // Formats that can decode straight at a smaller size (JPEG) do so.
    if (reduce && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(claimed.scaled(maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage image;
    if (!reader.read(&image))
        return {};
    // Handles formats that cannot reduce while decoding or state no size up front. Within 100 x
    // 100, a 5000 x 1 picture would shrink to height 0; expandedTo makes it 100 x 1.
    if (bounded && (image.width() > maxPixels.width() || image.height() > maxPixels.height()))
        image = image.scaled(image.size().scaled(maxPixels, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                             Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage decodeImageBytesAt(const QByteArray& bytes, const std::function<QSize(QSize)>& sizeFor)
{
    if (bytes.isEmpty())
        return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    if (!configure(reader))
        return {};
    const QSize claimed = reader.size();
    if (claimed.isValid() && static_cast<qint64>(claimed.width()) * claimed.height() * 4 > kMaxDecodedImageBytes)
        return {};
    // `sizeFor` is called only with a valid size; without one the picture keeps its decoded size.
    const QSize wanted = claimed.isValid() ? sizeFor(claimed) : QSize();
    const bool reduce = wanted.isValid() && !wanted.isEmpty() && wanted != claimed;
    if (reduce && reader.supportsOption(QImageIOHandler::ScaledSize))
        reader.setScaledSize(wanted);
    QImage image;
    if (!reader.read(&image))
        return {};
    if (reduce && image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QSize probeImageSize(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly))
        return {};
    QImageReader reader(&buffer);
    if (!configure(reader))
        return {};
    return reader.size();
}

QImage loadBuiltInPng(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
