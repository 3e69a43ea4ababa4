#pragma once

#include "core/image_decode.h"

#include <QByteArray>
#include <QSize>
#include <QString>
#include <array>

// Image file extensions the editor accepts, in order of preference.
inline constexpr std::array<const char*, 4> kAcceptedImageExtensions{"png", "jpg", "jpeg", "webp"};

// Accepted image files, in bytes (inclusive), and their smallest picture.
inline constexpr qint64 kMinImportImageBytes = 5120;
inline constexpr qint64 kMaxImportImageBytes = 8ll * 1024 * 1024;
inline constexpr int kMinImportImageSide = 2;
// Most pixels an accepted picture has: what the decoder takes (4 bytes a
// pixel within kMaxDecodedImageBytes).
inline constexpr qint64 kMaxImportImagePixels = kMaxDecodedImageBytes / 4;

// True when a picture of `size` has more than kMaxImportImagePixels pixels.
bool exceedsImportPixelLimit(QSize size);

// What the checks of an imported image found.
struct ImageImportCheck {
    enum class Outcome {
        accepted,
        typeNotAllowed, // the file name's extension is not an accepted one
        missing,        // no file at the path
        notRegular,     // a folder, device or other non-file
        readFailed,     // the file could not be read
        tooSmall,       // fewer than kMinImportImageBytes bytes
        tooLarge,       // more than kMaxImportImageBytes bytes
        tooManyPixels,  // the picture claims more than kMaxImportImagePixels pixels
        undecodable,    // not an image
        tooFewPixels,   // a side under kMinImportImageSide pixels
    };
    Outcome outcome = Outcome::undecodable;
    QByteArray bytes; // the file's bytes, when accepted
    QSize pixelSize;  // the picture's size, when accepted, tooManyPixels or tooFewPixels
    QString error;    // the reason, for missing and readFailed
};

// The extension after the last "." of a file name, lower-cased; empty
// when there is none.
QString imageFileExtension(const QString& fileName);
// True when the file name ends in one of kAcceptedImageExtensions (any case).
bool isAcceptedImageFileName(const QString& fileName);

// The byte checks, in this order: smallest size, largest size, the pixel
// count the picture's header claims, decodes by content (decodeImageBytes),
// smallest picture.
ImageImportCheck checkImportImageBytes(const QByteArray& bytes);

// Every check of an image file, in the order the import applies them: the
// extension of its name, then a bounded read (a file over
// kMaxImportImageBytes is refused without being read whole), then
// checkImportImageBytes. Reads the file; call it off the UI thread.
ImageImportCheck checkImportImageFile(const QString& path);
