#include "services/whole_file_writer.h"

#include "core/native_file_name.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <optional>

#ifndef Q_OS_WIN
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Pieces larger than this go to the file in several calls, so that an error
// is seen (with its error number) at the call that met it.
constexpr qint64 kWritePiece = 4 * 1024 * 1024;

QString refusalText(const QString& path)
{
    return QStringLiteral("%1 existe e não é um arquivo comum").arg(path);
}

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

// Where the pieces go: Qt's save file, or (for a name that keeps bytes that
// are not text, which Qt's file classes cannot reach) the system's calls on
// the name's own bytes.
struct AtomicFileWriter::Backend {
    virtual ~Backend() = default;
    // Writes all of the bytes; the reason on failure.
    virtual std::optional<QString> write(const char* data, qint64 size) = 0;
    virtual std::optional<QString> commit() = 0;
    virtual void discard() = 0;
};

namespace {

class SaveFileBackend : public AtomicFileWriter::Backend {
public:
    explicit SaveFileBackend(const QString& path) : m_file(path) {}

    std::optional<QString> open()
    {
        errno = 0;
        if (m_file.open(QIODevice::WriteOnly))
            return std::nullopt;
        const int saved = errno;
        const QString reported = m_file.errorString();
        return reported.isEmpty() || reported == QLatin1String("Unknown error") ? failureText(saved, m_file)
                                                                                : reported;
    }

    std::optional<QString> write(const char* data, qint64 size) override
    {
        for (qint64 offset = 0; offset < size;) {
            const qint64 n = std::min(kWritePiece, size - offset);
            errno = 0;
            const qint64 written = m_file.write(data + offset, n);
            if (written <= 0 || !m_file.flush())
                return failureText(errno, m_file);
            offset += written;
        }
        return std::nullopt;
    }

    std::optional<QString> commit() override
    {
        errno = 0;
        if (!m_file.commit())
            return failureText(errno, m_file);
        return std::nullopt;
    }

    void discard() override { m_file.cancelWriting(); }

private:
    QSaveFile m_file;
};

#ifndef Q_OS_WIN
// The temporary file is created with the permissions a new file gets (0666
// less the umask), or the replaced file's.
class NativeBackend : public AtomicFileWriter::Backend {
public:
    ~NativeBackend() override { discard(); }

    std::optional<QString> open(const QString& path)
    {
        m_target = nativefilename::toNative(path);
        mode_t mode = 0666;
        struct stat info {};
        if (::stat(m_target.constData(), &info) == 0) {
            if (!S_ISREG(info.st_mode))
                return refusalText(path);
            mode = info.st_mode & 07777;
            // A symbolic link is written through: its target gets the new contents.
            char resolved[PATH_MAX];
            if (::realpath(m_target.constData(), resolved))
                m_target = QByteArray(resolved);
        }
        for (int attempt = 0; m_fd < 0 && attempt < 100; ++attempt) {
            m_temporary = m_target + ".tmp" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
            m_fd = ::open(m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (m_fd < 0 && errno != EEXIST)
                return qt_error_string(errno);
        }
        if (m_fd < 0)
            return qt_error_string(EEXIST);
        return std::nullopt;
    }

    std::optional<QString> write(const char* data, qint64 size) override
    {
        for (qint64 offset = 0; offset < size;) {
            const ssize_t n = ::write(m_fd, data + offset, size_t(std::min(kWritePiece, size - offset)));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return qt_error_string(n < 0 ? errno : EIO);
            offset += n;
        }
        return std::nullopt;
    }

    std::optional<QString> commit() override
    {
        if (::fsync(m_fd) != 0)
            return qt_error_string(errno);
        const int fd = m_fd;
        m_fd = -1;
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(m_temporary.constData());
            m_temporary.clear();
            return qt_error_string(error);
        }
        if (::rename(m_temporary.constData(), m_target.constData()) != 0) {
            const int error = errno;
            ::unlink(m_temporary.constData());
            m_temporary.clear();
            return qt_error_string(error);
        }
        m_temporary.clear();
        return std::nullopt;
    }

    void discard() override
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        if (!m_temporary.isEmpty()) {
            ::unlink(m_temporary.constData());
            m_temporary.clear();
        }
    }

private:
    QByteArray m_target;
    QByteArray m_temporary;
    int m_fd = -1;
};
#endif

} // namespace

AtomicFileWriter::AtomicFileWriter(std::unique_ptr<Backend> backend) : m_backend(std::move(backend)) {}

AtomicFileWriter::~AtomicFileWriter()
{
    if (!m_done)
        m_backend->discard();
}

Result<std::unique_ptr<AtomicFileWriter>> AtomicFileWriter::open(const QString& path)
{
    using Opened = Result<std::unique_ptr<AtomicFileWriter>>;
    if (path.isEmpty())
        return Opened::failure(QStringLiteral("caminho de saída vazio"));
#ifndef Q_OS_WIN
    if (nativefilename::needsNativeAccess(path)) {
        auto backend = std::make_unique<NativeBackend>();
        if (const auto error = backend->open(path))
            return Opened::failure(*error);
        return Opened::success(std::unique_ptr<AtomicFileWriter>(new AtomicFileWriter(std::move(backend))));
    }
#endif
    // exists() and isFile() follow symbolic links: a link to a device is
    // refused like the device itself, a link to a regular file is fine.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return Opened::failure(refusalText(path));
    auto backend = std::make_unique<SaveFileBackend>(path);
    if (const auto error = backend->open())
        return Opened::failure(*error);
    return Opened::success(std::unique_ptr<AtomicFileWriter>(new AtomicFileWriter(std::move(backend))));
}

bool AtomicFileWriter::write(const char* data, qsizetype size)
{
    if (m_done || !m_error.isEmpty())
        return false;
    if (const auto error = m_backend->write(data, size)) {
        m_error = *error;
        return false;
    }
    m_written += size;
    return true;
}

Result<qint64> AtomicFileWriter::commit()
{
    if (m_done)
        return Result<qint64>::failure(QStringLiteral("arquivo já concluído"));
    if (!m_error.isEmpty()) {
        m_backend->discard();
        m_done = true;
        return Result<qint64>::failure(m_error);
    }
    m_done = true;
    if (const auto error = m_backend->commit()) {
        m_backend->discard();
        return Result<qint64>::failure(*error);
    }
    return Result<qint64>::success(m_written);
}

Result<qint64> writeWholeFile(const QString& path, const QByteArray& bytes)
{
    Result<std::unique_ptr<AtomicFileWriter>> opened = AtomicFileWriter::open(path);
    if (!opened)
        return Result<qint64>::failure(opened.error());
    AtomicFileWriter& file = *opened.value();
    if (!file.write(bytes.constData(), bytes.size()))
        return Result<qint64>::failure(file.error());
    return file.commit();
}
