#include "ui/raw_image.h"

#include <QFile>
#include <QResource>
#include <QtEndian>
#include <cstring>

namespace {
constexpr char kMagic[8] = {'Q', 'B', 'R', 'A', 'W', '1', 0, 0};
constexpr qsizetype kHeaderSize = 16;
constexpr quint32 kMaxSide = 16384;
} // namespace

QByteArray encodeRawImage(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QByteArray out(kHeaderSize, '\0');
    std::memcpy(out.data(), kMagic, sizeof kMagic);
    qToLittleEndian<quint32>(quint32(argb.width()), out.data() + 8);
    qToLittleEndian<quint32>(quint32(argb.height()), out.data() + 12);
    for (int y = 0; y < argb.height(); ++y)
        out.append(reinterpret_cast<const char*>(argb.constScanLine(y)), qsizetype(argb.width()) * 4);
    return out;
}

QImage decodeRawImage(const uchar* data, qsizetype size)
{
    if (!data || size < kHeaderSize || std::memcmp(data, kMagic, sizeof kMagic) != 0)
        return {};
    const quint32 w = qFromLittleEndian<quint32>(data + 8);
    const quint32 h = qFromLittleEndian<quint32>(data + 12);
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide || size != kHeaderSize + qsizetype(w) * h * 4)
        return {};
    QImage image(int(w), int(h), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return {};
    for (quint32 y = 0; y < h; ++y)
        std::memcpy(image.scanLine(int(y)), data + kHeaderSize + qsizetype(y) * w * 4, size_t(w) * 4);
    return image;
}

QImage loadRawImage(const QString& path)
{
    const QResource resource(path);
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression)
        return decodeRawImage(resource.data(), resource.size());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return decodeRawImage(reinterpret_cast<const uchar*>(bytes.constData()), bytes.size());
}
