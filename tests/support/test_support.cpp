#include "support/test_support.h"

#include <QBuffer>
#include <QDir>

namespace testsupport {

QString programPath()
{
    const QString dir = qEnvironmentVariable("QB_BUILD_DIR");
    return QDir(dir.isEmpty() ? QDir::currentPath() : dir).filePath(QStringLiteral("Quellbrix"));
}

QByteArray qtPng(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

QImage solidImage(int width, int height, QColor color, QImage::Format format)
{
    QImage image(width, height, format);
    image.fill(color);
    return image;
}

} // namespace testsupport
