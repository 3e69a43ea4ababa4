/*
 * Makes, encodes and compresses images for tests, and lets widget tests wait for a state and check
 * what is in view. The functions keep nothing between calls. Waiting and finding the program both
 * need a live application object.
 */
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

// `done` is tested before the clock, so a condition that already holds gives true even with a
// time-out of 0.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents() alone can leave deleteLater() objects alive when no outer event loop is
        // running, so their deletions are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

bool isFullyShown(const QWidget* widget)
{
    if (!widget || !widget->isVisible())
        return false;
    // Both rectangles are taken in the window's coordinates, so they can be compared at any
    // nesting depth.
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

namespace testsupport {

std::vector<DeflatedRows> deflatedRuns(const QImage& image, int runRows)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const qsizetype rowBytes = qsizetype(rgb.width()) * 3;
    std::vector<uchar> packed(size_t(rowBytes) * rgb.height());
    for (int y = 0; y < rgb.height(); ++y)
        packRgbRow(reinterpret_cast<const QRgb*>(rgb.constScanLine(y)), rgb.width(), packed.data() + y * rowBytes);
    FilteredRowCompressor compressor(rgb.width(), 3);
    std::vector<DeflatedRows> runs;
    // `runRows` must be at least 1 or `top` never advances. The last run may be shorter: 10 rows
    // in runs of 4 give 4, 4 and 2.
    for (int top = 0; top < rgb.height(); top += runRows) {
        const int count = std::min(runRows, rgb.height() - top);
        // PNG filters can refer to the row above, so each later run is given the last row of the
        // run before it; the first has none. Only the run that reaches the bottom is marked as the
        // last.
        runs.push_back(compressor.compress(packed.data() + top * rowBytes, rowBytes, count,
                                           top > 0 ? packed.data() + (top - 1) * rowBytes : nullptr,
                                           top + count == rgb.height()));
    }
    return runs;
}

} // namespace testsupport
