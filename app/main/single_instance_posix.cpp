// The instance listener outside Windows: a Unix domain socket in the user's
// private runtime folder, driven with the system's calls and the event loop's
// socket notifiers.
#include "main/single_instance.h"

#include "main/instance_message.h"
#include "main/peer_identity.h"
#include "services/shell_log.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace singleinstance {

namespace {

// The socket's address; nothing when the path does not fit one.
std::optional<sockaddr_un> addressOf(const QString& socketName)
{
    const QByteArray path = QFile::encodeName(socketName);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || path.contains('\0') || size_t(path.size()) >= sizeof(address.sun_path))
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    return address;
}

timeval toTimeval(std::chrono::milliseconds timeout)
{
    const auto ms = std::max<long long>(timeout.count(), 1);
    return timeval{static_cast<time_t>(ms / 1000), static_cast<suseconds_t>((ms % 1000) * 1000)};
}

// A descriptor closed when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

enum class Connect { connected, nobody, busy };

// Connects `socket` to the listener at `socketName`, waiting at most
// `timeout` when its queue of connections is full.
Connect connectTo(int socket, const QString& socketName, std::chrono::milliseconds timeout)
{
    const auto address = addressOf(socketName);
    if (!address)
        return Connect::nobody;
    const timeval wait = toTimeval(timeout);
    setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    int result;
    do {
        result = ::connect(socket, reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return Connect::connected;
    // A full queue means someone listens; every other failure that no one
    // does (no file, a file nobody listens on, no access).
    return errno == EAGAIN || errno == ETIMEDOUT ? Connect::busy : Connect::nobody;
}

// A listener answers at `socketName` (or is too busy to, which is an answer
// too: only a socket file nobody listens on is taken over).
bool someoneAnswers(const QString& socketName)
{
    const Descriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (probe.get() < 0)
        return false;
    return connectTo(probe.get(), socketName, kConnectTimeout) != Connect::nobody;
}

} // namespace

bool sendMessage(const QString& socketName, const std::optional<QString>& path,
                 std::chrono::milliseconds connectTimeout)
{
    const Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0 || connectTo(socket.get(), socketName, connectTimeout) != Connect::connected)
        return false;
    // Hand nothing to a listener that another user put under our name.
    if (!localPeerIsCurrentUser(socket.get())) {
        qCWarning(lcShell) << "the running instance belongs to another user; starting on our own";
        return false;
    }
    const timeval wait = toTimeval(kWriteTimeout);
    setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    const QByteArray line = instancemessage::encode(path);
    qsizetype sent = 0;
    while (sent < line.size()) {
        const ssize_t n = ::send(socket.get(), line.constData() + sent, size_t(line.size() - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += n;
    }
    // The line waits in the listener's queue; closing ends the stream.
    return true;
}

} // namespace singleinstance

namespace {

// Bytes read from a connection at one notice; the notifier comes back for
// the rest, so one busy client cannot hold the event loop.
constexpr qsizetype kReadBytesPerNotice = 64 * 1024;

} // namespace

SingleInstanceServer::~SingleInstanceServer()
{
    stop();
}

void SingleInstanceServer::stop()
{
    // Each notifier left is one of this listener's open sockets (the
    // listening one and the connections being served): it lets go of its
    // socket before the socket closes.
    for (QSocketNotifier* notifier : findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        const int descriptor = int(notifier->socket());
        delete notifier;
        ::close(descriptor);
    }
    m_connections = 0;
    if (m_listener < 0)
        return;
    m_listener = -1;
    // The socket file goes with its listener, unless another one has taken
    // its place since.
    const QByteArray path = QFile::encodeName(m_path);
    struct stat file {};
    if (::lstat(path.constData(), &file) == 0 && S_ISSOCK(file.st_mode) && file.st_ino == m_inode &&
        file.st_dev == m_device)
        ::unlink(path.constData());
}

bool SingleInstanceServer::start(const QString& socketName)
{
    using singleinstance::someoneAnswers;
    if (m_listener >= 0)
        return true;
    const auto address = singleinstance::addressOf(socketName);
    if (!address) {
        qCWarning(lcShell).noquote() << "the instance socket's path is too long:" << socketName;
        return false;
    }
    if (someoneAnswers(socketName))
        return false;
    singleinstance::Descriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (listener.get() < 0)
        return false;
    const QByteArray file = QFile::encodeName(socketName);
    const auto bindIt = [&] {
        return ::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(sockaddr_un)) == 0;
    };
    bool bound = bindIt();
    if (!bound && errno == EADDRINUSE) {
        // Either a crashed instance left its socket behind, or another
        // instance started at the same moment and won: only a silent socket
        // is taken over, and only a socket.
        struct stat existing {};
        if (someoneAnswers(socketName) || ::lstat(file.constData(), &existing) != 0 || !S_ISSOCK(existing.st_mode))
            return false;
        ::unlink(file.constData());
        bound = bindIt();
    }
    if (!bound) {
        qCWarning(lcShell).noquote() << "the instance socket could not be created:" << std::strerror(errno);
        return false;
    }
    // Only this user may connect (the folder is private too).
    struct stat made {};
    if (::chmod(file.constData(), S_IRUSR | S_IWUSR) != 0 || ::lstat(file.constData(), &made) != 0 ||
        ::listen(listener.get(), singleinstance::kMaxConnections) != 0) {
        ::unlink(file.constData());
        return false;
    }
    m_listener = listener.release();
    m_path = socketName;
    m_inode = made.st_ino;
    m_device = made.st_dev;
    auto* notifier = new QSocketNotifier(qintptr(m_listener), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &SingleInstanceServer::acceptPending);
    return true;
}

bool SingleInstanceServer::isListening() const
{
    return m_listener >= 0;
}

QString SingleInstanceServer::fullServerName() const
{
    return m_listener >= 0 ? m_path : QString();
}

void SingleInstanceServer::acceptPending()
{
    for (;;) {
        const int connection = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return; // EAGAIN: none left; anything else: the next notice retries
        }
        if (m_connections >= singleinstance::kMaxConnections) {
            ::close(connection);
            continue;
        }
        serve(connection);
    }
}

void SingleInstanceServer::serve(int descriptor)
{
    ++m_connections;
    auto* notifier = new QSocketNotifier(qintptr(descriptor), QSocketNotifier::Read, this);
    auto reader = std::make_shared<instancemessage::ConnectionReader>();
    auto idle = new QTimer(notifier);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeout);

    auto finished = std::make_shared<bool>(false);
    auto tearDown = [this, notifier, descriptor, finished] {
        if (*finished)
            return;
        *finished = true;
        --m_connections;
        notifier->setEnabled(false);
        notifier->disconnect(this);
        // No longer one of the open sockets stop() closes.
        notifier->setParent(nullptr);
        notifier->deleteLater();
        ::close(descriptor);
    };
    auto readAvailable = [this, descriptor, reader, idle, tearDown, finished] {
        char buffer[4096];
        qsizetype taken = 0;
        while (!*finished && taken < kReadBytesPerNotice) {
            const ssize_t n = ::read(descriptor, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            if (n <= 0) {
                // The end of the stream (or a broken one): its unfinished
                // last line still counts.
                deliver(reader->finish().messages);
                tearDown();
                return;
            }
            taken += n;
            const instancemessage::ConnectionReader::Step step = reader->push(QByteArray(buffer, qsizetype(n)));
            if (step.completedLines > 0)
                idle->start();
            deliver(step.messages);
            if (step.close)
                tearDown();
        }
    };
    connect(notifier, &QSocketNotifier::activated, this, readAvailable);
    connect(idle, &QTimer::timeout, this, tearDown);
    idle->start();
}
