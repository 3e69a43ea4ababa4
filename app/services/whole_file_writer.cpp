#include "services/whole_file_writer.h"

#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

namespace {

// The text for a failed step: the system's words for the error number the
// step left behind, else what Qt reported (Qt's text for an error that
// surfaced while its buffer was flushed is often just "Unknown error").
QString failureText(int savedErrno, const QSaveFile& file)
{
    if (savedErrno != 0)
        return qt_error_string(savedErrno);
    const QString reported = file.errorString();
    return reported.isEmpty() ? QStringLiteral("erro desconhecido ao gravar") : reported;
}

} // namespace

Result<qint64> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return Result<qint64>::failure(QStringLiteral("caminho de saída vazio"));
    // exists() and isFile() follow symbolic links: a link to a device is
    // refused like the device itself, a link to a regular file is fine.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Result<qint64>::failure(QStringLiteral("%1 existe e não é um arquivo comum").arg(path));

    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const int saved = errno;
        const QString reported = file.errorString();
        return Result<qint64>::failure(reported.isEmpty() || reported == QLatin1String("Unknown error")
                                           ? failureText(saved, file)
                                           : reported);
    }
    // Write in pieces without Qt's buffer in between, so that an error is
    // seen (with its error number) at the call that met it.
    constexpr qint64 kPiece = 4 * 1024 * 1024;
    for (qint64 offset = 0; offset < bytes.size();) {
        const qint64 n = std::min(kPiece, bytes.size() - offset);
        errno = 0;
        const qint64 written = file.write(bytes.constData() + offset, n);
        if (written <= 0 || !file.flush()) {
            const int saved = errno;
            file.cancelWriting();
            return Result<qint64>::failure(failureText(saved, file));
        }
        offset += written;
    }
    errno = 0;
    if (!file.commit())
        return Result<qint64>::failure(failureText(errno, file));
    return Result<qint64>::success(bytes.size());
}
