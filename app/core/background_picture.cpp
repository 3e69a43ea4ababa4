/*
 * Turns encoded bytes into a shared read-only picture; empty bytes and a failed decode both leave
 * the pointer unset, so a non-null handle holds a usable image.
 */
#include "core/background_picture.h"

#include "core/image_decode.h"
#include "core/scene.h"

BackgroundPicture BackgroundPicture::decode(const QByteArray& bytes)
{
    BackgroundPicture picture;
    if (bytes.isEmpty())
        return picture;
    QImage image = decodeImageBytes(bytes);
    if (!image.isNull())
        picture.m_image = std::make_shared<const QImage>(std::move(image));
    return picture;
}

BackgroundPicture BackgroundPicture::read(const Scene& scene)
{
    return decode(sceneBackgroundBytes(scene));
}
