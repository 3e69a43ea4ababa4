#include "services/whole_file_writer.h"

#include "core/native_file_name.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>

#ifndef Q_OS_WIN
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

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

#ifndef Q_OS_WIN
// writeWholeFile for a name that Qt's file classes cannot reach (it keeps
// bytes that are not text): the same steps with the system's calls on the
// name's own bytes. The temporary file is created with the permissions a new
// file gets (0666 less the umask), or the replaced file's.
Result<qint64> writeWholeFileNative(const QString& path, const QByteArray& bytes)
{
    const auto failure = [](int error) { return Result<qint64>::failure(qt_error_string(error)); };
    QByteArray target = nativefilename::toNative(path);
    mode_t mode = 0666;
    struct stat info {};
    if (::stat(target.constData(), &info) == 0) {
        if (!S_ISREG(info.st_mode))
            return Result<qint64>::failure(QStringLiteral("%1 existe e não é um arquivo comum").arg(path));
        mode = info.st_mode & 07777;
        // A symbolic link is written through: its target gets the new contents.
        char resolved[PATH_MAX];
        if (::realpath(target.constData(), resolved))
            target = QByteArray(resolved);
    }
    QByteArray temporary;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temporary = target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            return failure(errno);
    }
    if (fd < 0)
        return failure(EEXIST);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.constData());
        return failure(error);
    };
    for (qint64 offset = 0; offset < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return abandon(n < 0 ? errno : EIO);
        offset += n;
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(error);
    }
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return failure(error);
    }
    return Result<qint64>::success(bytes.size());
}
#endif

} // namespace

Result<qint64> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    if (path.isEmpty())
        return Result<qint64>::failure(QStringLiteral("caminho de saída vazio"));
#ifndef Q_OS_WIN
    if (nativefilename::needsNativeAccess(path))
        return writeWholeFileNative(path, bytes);
#endif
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
