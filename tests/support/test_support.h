#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>
#include <vector>

#include "services/png_encoder.h"

class QWidget;

namespace testsupport {

// Path of the built Quellbrix program.
QString programPath();

// Encodes an image as PNG with Qt's own writer (a neutral reference).
QByteArray qtPng(const QImage& image);

// The opaque image's rows as PNG runs (FilteredRowCompressor), `runRows`
// rows a run, packed as RGB.
std::vector<DeflatedRows> deflatedRuns(const QImage& image, int runRows);

// A solid image of the given size and colour.
QImage solidImage(int width, int height, QColor color, QImage::Format format = QImage::Format_ARGB32);

// Runs the event loop (deferred deletions included) until `done` holds or
// the time runs out; false on time-out.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000);

// True when `widget` is visible and wholly inside each of its ancestors up to
// its window, so no scroll area or panel cuts any part of it off.
bool isFullyShown(const QWidget* widget);

} // namespace testsupport
