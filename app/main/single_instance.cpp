#include "main/single_instance.h"

#include "main/instance_message.h"
#include "main/peer_identity.h"
#include "services/shell_log.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QTimer>
#include <memory>

#ifdef Q_OS_WIN
#include <QProcessEnvironment>
#endif

namespace singleinstance {

QString defaultSocketName()
{
#ifdef Q_OS_WIN
    QString user = qEnvironmentVariable("USERNAME");
    user.replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QStringLiteral("Quellbrix-instance-") + user;
#else
    // The runtime folder belongs to the user alone (mode 0700; Qt checks the
    // owner and the mode), so no other user can reach or squat the socket.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        // Never a shared folder such as /tmp, where another user could put a
        // socket of their own under this name: fall back to the user's cache.
        folder = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        QDir().mkpath(folder);
    }
    QString user = qEnvironmentVariable("USER");
    if (user.isEmpty())
        user = QStringLiteral("user");
    return QDir(folder).filePath(QStringLiteral("quellbrix-%1.sock").arg(user));
#endif
}

bool sendMessage(const QString& socketName, const std::optional<QString>& path,
                 std::chrono::milliseconds connectTimeout)
{
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(int(connectTimeout.count())))
        return false;
    // Hand nothing to a listener that another user put under our name.
    if (!localPeerIsCurrentUser(static_cast<std::intptr_t>(socket.socketDescriptor()))) {
        qCWarning(lcShell) << "the running instance belongs to another user; starting on our own";
        socket.abort();
        return false;
    }
    const QByteArray line = instancemessage::encode(path);
    if (socket.write(line) != line.size())
        return false;
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(kWriteTimeout.count())))
            return false;
    }
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(kWriteTimeout.count()));
    return true;
}

namespace {

bool someoneAnswers(const QString& socketName)
{
    QLocalSocket probe;
    probe.connectToServer(socketName);
    const bool answered = probe.waitForConnected(int(kConnectTimeout.count()));
    probe.abort();
    return answered;
}

} // namespace

} // namespace singleinstance

SingleInstanceServer::SingleInstanceServer(QObject* parent) : QObject(parent) {}

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::start(const QString& socketName)
{
    using singleinstance::someoneAnswers;
    if (m_server && m_server->isListening())
        return true;
    // Asking first also covers platforms whose local servers may share a name.
    if (someoneAnswers(socketName))
        return false;
    auto server = std::make_unique<QLocalServer>(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->setMaxPendingConnections(singleinstance::kMaxConnections);
    bool listening = server->listen(socketName);
    if (!listening && server->serverError() == QAbstractSocket::AddressInUseError) {
        // Either a crashed instance left its socket behind, or another instance
        // started at the same moment and won: only a silent socket is taken over.
        if (someoneAnswers(socketName))
            return false;
        QLocalServer::removeServer(socketName);
        listening = server->listen(socketName);
    }
    if (!listening)
        return false;
    m_server = server.release();
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstanceServer::acceptPending);
    return true;
}

bool SingleInstanceServer::isListening() const
{
    return m_server && m_server->isListening();
}

QString SingleInstanceServer::fullServerName() const
{
    return m_server ? m_server->fullServerName() : QString();
}

void SingleInstanceServer::acceptPending()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (m_connections >= singleinstance::kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

void SingleInstanceServer::serve(QLocalSocket* socket)
{
    ++m_connections;
    socket->setParent(this);
    auto splitter = std::make_shared<instancemessage::LineSplitter>();
    auto idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeout);

    auto finished = std::make_shared<bool>(false);
    auto tearDown = [this, socket, finished] {
        if (*finished)
            return;
        *finished = true;
        --m_connections;
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    };
    // Returns false when the line was not UTF-8, which ends the connection.
    auto handle = [this](const QByteArray& line) {
        const std::optional<instancemessage::Parsed> parsed = instancemessage::parseLine(line);
        if (!parsed)
            return false;
        switch (parsed->kind) {
        case instancemessage::Parsed::Kind::focus:
            Q_EMIT focusRequested();
            break;
        case instancemessage::Parsed::Kind::open:
            Q_EMIT openRequested(parsed->path);
            break;
        case instancemessage::Parsed::Kind::ignored:
            break;
        }
        return true;
    };
    auto readAvailable = [socket, splitter, idle, handle, tearDown, finished] {
        if (*finished)
            return;
        const std::vector<QByteArray> lines = splitter->push(socket->readAll());
        if (!lines.empty())
            idle->start();
        for (const QByteArray& line : lines) {
            if (!handle(line)) {
                tearDown();
                return;
            }
        }
        if (splitter->overflowed())
            tearDown();
    };
    auto closed = [socket, splitter, handle, tearDown, readAvailable, finished] {
        if (*finished)
            return;
        if (socket->bytesAvailable() > 0)
            readAvailable();
        if (*finished)
            return;
        if (std::optional<QByteArray> last = splitter->finish())
            handle(*last);
        tearDown();
    };
    connect(socket, &QLocalSocket::readyRead, this, readAvailable);
    connect(socket, &QLocalSocket::disconnected, this, closed);
    connect(socket, &QLocalSocket::errorOccurred, this, closed);
    connect(idle, &QTimer::timeout, this, tearDown);
    idle->start();
    if (socket->bytesAvailable() > 0)
        readAvailable();
    else if (socket->state() != QLocalSocket::ConnectedState)
        closed();
}
