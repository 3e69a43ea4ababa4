#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>

// Lossless PNG of the image: 8-bit RGB when every pixel is opaque, RGBA
// otherwise (non-premultiplied). Rows get an adaptive per-row filter and are
// compressed with zlib; the work is split over the available cores as
// independent deflate pieces joined into one stream. Returns empty bytes for a
// null image. May throw std::bad_alloc when memory runs out.
QByteArray encodePng(const QImage& image);

// The zlib stream of the PNG-filtered rows of the image (each row led by its
// filter-type byte), as stored in a PNG's IDAT chunks or in a PDF Flate stream
// with /Predictor 15. `channels` picks the samples written per pixel: 1 (alpha
// only), 3 (RGB) or 4 (RGBA), all 8-bit and non-premultiplied. Returns empty
// bytes for a null image or another channel count.
QByteArray deflateFilteredRows(const QImage& image, int channels);

// True when some pixel of the image is not fully opaque.
bool hasTranslucentPixels(const QImage& image);

// Runs work(0) .. work(taskCount - 1) over the available cores, the calling
// thread taking part, and returns when every task has finished. The first
// exception thrown by a task is rethrown here after all threads have stopped.
void runTasksOnCores(int taskCount, const std::function<void(int)>& work);
