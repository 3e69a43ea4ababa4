#include "support/test_support.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>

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

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

bool isFullyShown(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    const QRect own(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (const QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QRect area(ancestor->mapTo(widget->window(), QPoint(0, 0)), ancestor->size());
        if (!area.contains(own))
            return false;
        if (ancestor->isWindow())
            break;
    }
    return true;
}

} // namespace testsupport
