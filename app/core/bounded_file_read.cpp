#include "core/bounded_file_read.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>

Result<QByteArray> readFileBounded(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    if (!info.exists())
        return Result<QByteArray>::failure(QStringLiteral("arquivo não encontrado"));
    if (!info.isFile())
        return Result<QByteArray>::failure(QStringLiteral("não é um arquivo comum"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result<QByteArray>::failure(file.errorString());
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
    const QFileInfo info(path);
    if (!info.exists()) {
        result.status = Status::missing;
        result.error = QStringLiteral("arquivo não encontrado");
        return result;
    }
    if (!info.isFile()) {
        result.status = Status::notRegular;
        result.error = QStringLiteral("não é um arquivo comum");
        return result;
    }
    if (info.size() > limit) {
        result.status = Status::tooLarge;
        return result;
    }
    Result<QByteArray> read = readFileBounded(path, limit);
    if (!read) {
        result.status = QFileInfo(path).size() > limit ? Status::tooLarge : Status::failed;
        result.error = read.error();
        return result;
    }
    result.status = Status::ok;
    result.bytes = std::move(read).value();
    return result;
}
