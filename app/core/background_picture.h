#pragma once

#include <QImage>
#include <memory>

struct Scene;

// A background image decoded once, where the background is chosen or the
// scene is loaded, and then shared as it is: the handle owns its pixels, so
// nothing can confuse it with another image, and copies cost nothing. Two
// handles are equal when they share the same decoded image.
class BackgroundPicture {
public:
    BackgroundPicture() = default;

    // Decodes encoded image bytes; a null picture when they cannot be decoded.
    static BackgroundPicture decode(const QByteArray& bytes);
    // The background of `scene`: its bytes, else the file its path names.
    // Reads the file, so call it where the background is chosen or loaded.
    static BackgroundPicture read(const Scene& scene);

    bool isNull() const { return !m_image; }
    // The decoded image; null when there is none.
    QImage image() const { return m_image ? *m_image : QImage(); }

    bool operator==(const BackgroundPicture& other) const { return m_image == other.m_image; }

private:
    std::shared_ptr<const QImage> m_image;
};
