#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>

namespace testsupport {

// Path of the built Quellbrix program.
QString programPath();

// Encodes an image as PNG with Qt's own writer (a neutral reference).
QByteArray qtPng(const QImage& image);

// A solid image of the given size and colour.
QImage solidImage(int width, int height, QColor color, QImage::Format format = QImage::Format_ARGB32);

} // namespace testsupport
