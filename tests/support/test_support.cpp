#include "support/test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>

namespace testsupport {

QString programPath()
{
    // Test programs are built next to the program.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("Quellbrix"));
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
