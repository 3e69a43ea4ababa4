/*
 * Stores images as a 16-byte header (magic, then width and height as little-endian 32-bit numbers)
 * followed by premultiplied ARGB rows without padding. Both readers check the data through
 * rawImageSize() and return a null image when it fails. loadRawImage() views uncompressed
 * resources in place and copies the pixels of anything else.
 */
#include "ui/raw_image.h"

#include <QFile>
#include <QResource>
#include <QtEndian>
#include <cstring>

namespace {
constexpr char kMagic[8] = {'Q', 'B', 'R', 'A', 'W', '1', 0, 0};
constexpr qsizetype kHeaderSize = 16;
// Keeps the size arithmetic in range: 16384 x 16384 x 4 is 2^30 bytes, which fits even a 32-bit
// qsizetype.
constexpr quint32 kMaxSide = 16384;
} // namespace

QByteArray encodeRawImage(const QImage& image)
{
    // A null image ends up as a bare header with size 0 x 0, which the readers turn back into a
    // null image.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(argb.width()), out.data() + 8);
    qToLittleEndian<quint32>(quint32(argb.height()), out.data() + 12);
    for (int y = 0; y < argb.height(); ++y)
        out.append(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(argb.width()) * 4);
    return out;
}

namespace {

// The size in the header, when `data` holds a whole raw image.
QSize rawImageSize(const uchar* data, qsizetype size)
{
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return {};
    const quint32 w = qFromLittleEndian<quint32>(data + 8);
    const quint32 h = qFromLittleEndian<quint32>(data + 12);
    // The length must match exactly: 2 x 3 pixels need 16 + 24 = 40 bytes, so cut-off data and
    // trailing bytes are both refused.
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || size != kHeaderSize + qsizetype(w) * h * 4)
        return {};
    return QSize(int(w), int(h));
}

} // namespace

QImage decodeRawImage(const uchar* data, qsizetype size)
{
    const QSize pixels = rawImageSize(data, size);
    if (pixels.isEmpty())
        return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    const size_t rowBytes = size_t(pixels.width()) * 4;
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(image.scanLine(y), data + kHeaderSize + qsizetype(y) * qsizetype(rowBytes), rowBytes);
    return image;
}

// The returned image does not own its pixels: `data` must outlive it and the copies that share
// them.
QImage viewRawImage(const uchar* data, qsizetype size)
{
    const QSize pixels = rawImageSize(data, size);
    if (pixels.isEmpty())
        return {};
    const uchar* rows = data + kHeaderSize;
    // 32-bit pixels must be read from aligned addresses, so misaligned rows are copied instead.
    if (reinterpret_cast<quintptr>(rows) % alignof(quint32) != 0)
        return decodeRawImage(data, size);
    // The const constructor: Qt copies the rows before any write.
    return QImage(rows, pixels.width(), pixels.height(), qsizetype(pixels.width()) * 4,
                  QImage::Format_ARGB32_Premultiplied);
}

QImage loadRawImage(const QString& path)
{
    const QResource resource(path);
    // The bytes belong to the registered resource, not to this local object, so the view stays
    // valid after the return.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return viewRawImage(resource.data(), resource.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // `bytes` ends with this function, so the pixels have to be copied; a view would dangle.
    return decodeRawImage(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}
