// Image import as the editor runs it on a chosen or dropped file: the checks
// of checkImportImageFile in their order (extension, bounded read, smallest
// and largest size, the claimed pixel count, decoding, smallest picture).
// The outcome must be the first check that fails; an accepted image keeps the
// file's bytes and the decoded size; the decoder never returns a raster over
// its limit, and its scaled-to-fit form fits.

#include "core/image_decode.h"
#include "core/image_import_check.h"
#include "fuzz_support.h"

#include <QDir>
#include <QFile>

namespace {

// File names the input picks from, and whether the import accepts each.
struct Name {
    const char* name;
    bool accepted;
};
constexpr Name kNames[] = {
    {"image.png", true},    {"image.jpg", true},  {"IMAGE.JPEG", true},   {"image.webp", true},
    {"photo.PnG", true},    {"image.gif", false}, {"image", false},       {"image.png.txt", false},
    {"archive.webp", true}, {".png", true},       {"image.jpeg ", false}, {"image.bmp", false},
};

using Outcome = ImageImportCheck::Outcome;

// The byte checks as the import describes them, with the decoder as the
// judge of what decodes and of the size a picture claims.
Outcome expectedByteOutcome(const QByteArray& bytes, QSize claimed, const QImage& decoded)
{
    if (bytes.size() < kMinImportImageBytes)
        return Outcome::tooSmall;
    if (bytes.size() > kMaxImportImageBytes)
        return Outcome::tooLarge;
    if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > kMaxImportImagePixels)
        return Outcome::tooManyPixels;
    if (decoded.isNull())
        return Outcome::undecodable;
    if (decoded.width() < kMinImportImageSide || decoded.height() < kMinImportImageSide)
        return Outcome::tooFewPixels;
    return Outcome::accepted;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzsupport::ensureApplication();
    return 0;
}

// Input: a byte choosing the file name, then the file's bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::Input input(data, size);
    const Name& name = kNames[input.byte() % std::size(kNames)];
    const QByteArray bytes = input.rest();

    const QString path = QDir(fuzzsupport::scratchFolder()).filePath(QString::fromLatin1(name.name));
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(bytes) == bytes.size());
    }
    const ImageImportCheck check = checkImportImageFile(path);
    QFile::remove(path);
    FUZZ_CHECK(isAcceptedImageFileName(QString::fromLatin1(name.name)) == name.accepted);
    if (!name.accepted) {
        FUZZ_CHECK(check.outcome == Outcome::typeNotAllowed);
        FUZZ_CHECK(check.bytes.isEmpty());
        return 0;
    }

    // Decoding is only reached past the size checks; the decoder is run here
    // on its own to judge the outcome.
    const bool sizeFits = bytes.size() >= kMinImportImageBytes && bytes.size() <= kMaxImportImageBytes;
    const QImage decoded = sizeFits ? decodeImageBytes(bytes) : QImage();
    const QSize claimed = sizeFits ? probeImageSize(bytes) : QSize();
    if (!decoded.isNull())
        FUZZ_CHECK(qint64(decoded.width()) * decoded.height() * 4 <= kMaxDecodedImageBytes);
    const Outcome expected = expectedByteOutcome(bytes, claimed, decoded);
    FUZZ_CHECK(check.outcome == expected);
    // The same checks on bytes already in memory (a drop of image data).
    FUZZ_CHECK(checkImportImageBytes(bytes).outcome == expected);

    switch (check.outcome) {
    case Outcome::accepted:
        FUZZ_CHECK(check.bytes == bytes);
        FUZZ_CHECK(check.pixelSize == decoded.size());
        break;
    case Outcome::tooFewPixels:
        FUZZ_CHECK(check.pixelSize == decoded.size());
        FUZZ_CHECK(check.bytes.isEmpty());
        break;
    case Outcome::tooManyPixels:
        FUZZ_CHECK(check.pixelSize == claimed);
        FUZZ_CHECK(decoded.isNull());
        FUZZ_CHECK(check.bytes.isEmpty());
        break;
    default:
        FUZZ_CHECK(check.bytes.isEmpty());
        break;
    }

    if (check.outcome == Outcome::accepted) {
        // The scaled-to-fit decode used for miniatures fits its box and
        // keeps the picture's orientation.
        const QSize box(48, 32);
        const QImage small = decodeImageBytes(bytes, box);
        if (!small.isNull()) {
            FUZZ_CHECK(small.width() <= box.width() && small.height() <= box.height());
            FUZZ_CHECK(small.width() >= 1 && small.height() >= 1);
            if (decoded.width() > 2 * decoded.height())
                FUZZ_CHECK(small.width() >= small.height());
            if (decoded.height() > 2 * decoded.width())
                FUZZ_CHECK(small.height() >= small.width());
        }
    }
    return 0;
}
