#pragma once

#include <QByteArray>
#include <QImage>
#include <optional>

// The first frame of encoded image bytes, or nothing when they cannot be
// decoded (including rasters too large to accept).
std::optional<QImage> decodeUiImageBytes(const QByteArray& bytes);
