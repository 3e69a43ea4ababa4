#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

// Writes `bytes` as the whole contents of `path`, replacing any file there:
// the bytes go to a temporary file beside it, are flushed to the disk and
// then take the file's place, so a failure leaves the old file (or none).
// A symbolic link to a regular file is written through: the link stays and
// its target gets the new contents. A path that exists and is not a regular
// file (a device, a FIFO, a socket, a folder, also behind a symbolic link) is
// refused before anything is written. A name that keeps bytes that are not
// text (core/native_file_name.h) is written under exactly those bytes.
// Returns the number of bytes written, or the reason: the system's own text
// for its errors (for a full disk "No space left on device"), Portuguese for
// the refusals.
Result<qint64> writeWholeFile(const QString& path, const QByteArray& bytes);
