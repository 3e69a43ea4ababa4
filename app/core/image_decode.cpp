#include "core/image_decode.h"

#include <QBuffer>
#include <QImageReader>

namespace {

bool configure(QImageReader& reader)
{
    // The limit is in megabytes; it guards against small files that claim
    // enormous rasters.
    reader.setAllocationLimit(static_cast<int>(kMaxDecodedImageBytes / (1024 * 1024)));
    reader.setAutoTransform(false);
    return reader.canRead();
}

} // namespace

QImage decodeImageBytes(const QByteArray& bytes)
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
    QImage image;
    if (!reader.read(&image))
        return {};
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
