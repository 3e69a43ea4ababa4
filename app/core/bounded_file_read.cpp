#include "core/bounded_file_read.h"

#include "core/native_file_name.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <optional>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// What is known of a path before it is opened.
struct PathKind {
    bool exists = false;
    bool isFile = false;
    qint64 size = 0;
};

PathKind pathKind(const QString& path)
{
#ifndef Q_OS_WIN
    // A name Qt cannot reach is asked about with its own bytes.
    if (nativefilename::needsNativeAccess(path)) {
        struct stat info {};
        if (::stat(nativefilename::toNative(path).constData(), &info) != 0)
            return {};
        return {true, S_ISREG(info.st_mode), qint64(info.st_size)};
    }
#endif
    const QFileInfo info(path);
    return {info.exists(), info.isFile(), info.size()};
}

// Opens the file for reading, by its own bytes when Qt cannot reach its
// name. The reason when it cannot be opened.
std::optional<QString> openForReading(QFile& file, const QString& path)
{
#ifndef Q_OS_WIN
    if (nativefilename::needsNativeAccess(path)) {
        const int fd = ::open(nativefilename::toNative(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return qt_error_string(errno);
        if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return file.errorString();
        }
        return std::nullopt;
    }
#endif
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly))
        return file.errorString();
    return std::nullopt;
}

} // namespace

Result<QByteArray> readFileBounded(const QString& path, qint64 limit)
{
    const PathKind info = pathKind(path);
    if (!info.exists)
        return Result<QByteArray>::failure(QStringLiteral("arquivo não encontrado"));
    if (!info.isFile)
        return Result<QByteArray>::failure(QStringLiteral("não é um arquivo comum"));
    QFile file;
    if (const std::optional<QString> error = openForReading(file, path))
        return Result<QByteArray>::failure(*error);
    // The size on disk is only a hint (the file may grow while it is read),
    // but it refuses an oversized file without reading any of it.
    if (file.size() > limit)
        return Result<QByteArray>::failure(
            QStringLiteral("arquivo grande demais (máx %1 MB)").arg(limit / (1024 * 1024)));
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::min(file.size(), limit)));
    constexpr qint64 kChunk = 64 * 1024;
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), kChunk);
        if (n < 0)
            return Result<QByteArray>::failure(file.errorString());
        if (n == 0)
            break;
        if (bytes.size() + n > limit)
            return Result<QByteArray>::failure(
                QStringLiteral("arquivo grande demais (máx %1 MB)").arg(limit / (1024 * 1024)));
        bytes.append(chunk.constData(), n);
    }
    return Result<QByteArray>::success(std::move(bytes));
}

ClassifiedFileRead readFileClassified(const QString& path, qint64 limit)
{
    using Status = ClassifiedFileRead::Status;
    ClassifiedFileRead result;
    const PathKind info = pathKind(path);
    if (!info.exists) {
        result.status = Status::missing;
        result.error = QStringLiteral("arquivo não encontrado");
        return result;
    }
    if (!info.isFile) {
        result.status = Status::notRegular;
        result.error = QStringLiteral("não é um arquivo comum");
        return result;
    }
    if (info.size > limit) {
        result.status = Status::tooLarge;
        return result;
    }
    Result<QByteArray> read = readFileBounded(path, limit);
    if (!read) {
        result.status = pathKind(path).size > limit ? Status::tooLarge : Status::failed;
        result.error = read.error();
        return result;
    }
    result.status = Status::ok;
    result.bytes = std::move(read).value();
    return result;
}
