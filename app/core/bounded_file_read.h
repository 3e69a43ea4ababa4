#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

// Largest project file read: ample for an 8 MiB background in Base64 plus the
// most markers a scene can hold.
inline constexpr qint64 kMaxProjectFileBytes = 64ll * 1024 * 1024;

// The whole contents of a regular file (a symbolic link to one counts) of at
// most `limit` bytes. Reads in chunks and stops as soon as the limit is
// passed, so a file too large, a device or an endless stream is refused with
// bounded memory; something that is not a regular file is refused before it
// is opened (opening a FIFO would wait for a writer). The error texts are
// Portuguese, to follow a notice prefix or a command-line message.
Result<QByteArray> readFileBounded(const QString& path, qint64 limit);

// A file read whole, or which way reading it failed.
struct ClassifiedFileRead {
    enum class Status { ok, missing, notRegular, tooLarge, failed };
    Status status = Status::failed;
    QByteArray bytes; // when ok
    QString error;    // why, for missing, notRegular and failed
};

// readFileBounded, telling apart the failures that callers report in their
// own words: a missing file, something that is not a regular file, and a
// file larger than `limit` (checked before reading, and again when it grew
// past the limit while it was read).
ClassifiedFileRead readFileClassified(const QString& path, qint64 limit);
