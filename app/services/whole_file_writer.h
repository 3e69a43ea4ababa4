#pragma once

#include "core/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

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

// A file written piece by piece that takes its place only when complete: the
// pieces go to a temporary file beside `path`, and commit() flushes it to the
// disk and puts it in the file's place. A writer that is destroyed (or a
// process that ends) before commit() leaves the old file, or none, at `path`.
// The same refusals and the same error texts as writeWholeFile.
class AtomicFileWriter {
public:
    static Result<std::unique_ptr<AtomicFileWriter>> open(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Appends the bytes; false when that failed (error() says why), after
    // which nothing more is written.
    bool write(const char* data, qsizetype size);
    const QString& error() const { return m_error; }
    qint64 written() const { return m_written; }

    // Flushes the bytes to the disk and gives the file its name. Returns the
    // number of bytes, or why the file was not written.
    Result<qint64> commit();

    struct Backend; // where the bytes go (defined in the source)

private:
    explicit AtomicFileWriter(std::unique_ptr<Backend> backend);

    std::unique_ptr<Backend> m_backend;
    QString m_error;
    qint64 m_written = 0;
    bool m_done = false;
};
