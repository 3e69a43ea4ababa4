/*
 * Decides whether a picture file can be imported and reports the first check that fails.
 * checkImportImageFile tests the name, reads the file within the byte limit and hands the content
 * to checkImportImageBytes, which leaves the costly full decode until the cheap size tests have
 * passed. Each failure returns without the bytes, so only an accepted result carries them.
 */
#include "core/image_import_check.h"

#include "core/bounded_file_read.h"

#include <QFileInfo>

QString imageFileExtension(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // "photo.JPG" gives "jpg"; a name ending in a dot gives an empty string, which matches no
    // accepted extension.
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

bool isAcceptedImageFileName(const QString& fileName)
{
    const QString extension = imageFileExtension(fileName);
    for (const char* accepted : kAcceptedImageExtensions)
        if (extension == QLatin1String(accepted))
            return true;
    return false;
}

bool exceedsImportPixelLimit(QSize size)
{
    // The limit is 512 MiB / 4 = 134,217,728 pixels, so 10000 x 10000 passes and 12000 x 12000
    // does not. An invalid size returns false and is left to the decoder.
    return size.isValid() && qint64(size.width()) * size.height() > kMaxImportImagePixels;
}

ImageImportCheck checkImportImageBytes(const QByteArray& bytes)
{
    using Outcome = ImageImportCheck::Outcome;
    ImageImportCheck check;
    if (bytes.size() < kMinImportImageBytes) {
        check.outcome = Outcome::tooSmall;
        return check;
    }
    if (bytes.size() > kMaxImportImageBytes) {
        check.outcome = Outcome::tooLarge;
        return check;
    }
    // A picture too large to decode is told apart from one that is not a
    // picture, by the size its header claims.
    if (const QSize claimed = probeImageSize(bytes); exceedsImportPixelLimit(claimed)) {
        check.outcome = Outcome::tooManyPixels;
        check.pixelSize = claimed;
        return check;
    }
    // A readable header does not prove the pixel data is complete, so the whole picture is decoded
    // here.
    const QImage image = decodeImageBytes(bytes);
    if (image.isNull()) {
        check.outcome = Outcome::undecodable;
        return check;
    }
    check.pixelSize = image.size();
    if (image.width() < kMinImportImageSide || image.height() < kMinImportImageSide) {
        check.outcome = Outcome::tooFewPixels;
        return check;
    }
    check.outcome = Outcome::accepted;
    check.bytes = bytes;
    return check;
}

ImageImportCheck checkImportImageFile(const QString& path)
{
    using Outcome = ImageImportCheck::Outcome;
    ImageImportCheck check;
    if (!isAcceptedImageFileName(QFileInfo(path).fileName())) {
        check.outcome = Outcome::typeNotAllowed;
        return check;
    }
    ClassifiedFileRead read = readFileClassified(path, kMaxImportImageBytes);
    // Only `ok` returns from inside the switch; the other statuses set an outcome and share the
    // error text copied after it.
    switch (read.status) {
    case ClassifiedFileRead::Status::ok:
        return checkImportImageBytes(read.bytes);
    case ClassifiedFileRead::Status::missing:
        check.outcome = Outcome::missing;
        break;
    case ClassifiedFileRead::Status::notRegular:
        check.outcome = Outcome::notRegular;
        break;
    case ClassifiedFileRead::Status::tooLarge:
        check.outcome = Outcome::tooLarge;
        break;
    case ClassifiedFileRead::Status::failed:
        check.outcome = Outcome::readFailed;
        break;
    }
    check.error = read.error;
    return check;
}
