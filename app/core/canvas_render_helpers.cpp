/*
 * Gives image decoding an optional result, turning a null image into nothing.
 */
#include "core/canvas_render_helpers.h"

#include "core/image_decode.h"

std::optional<QImage> decodeUiImageBytes(const QByteArray& bytes)
{
    QImage image = decodeImageBytes(bytes);
    if (image.isNull())
        return std::nullopt;
    return image;
}
