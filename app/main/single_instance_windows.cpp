// The instance listener on Windows: a named pipe through Qt Network's local
// sockets.
#include "main/single_instance.h"

#include "main/instance_message.h"
#include "main/peer_identity.h"
#include "services/shell_log.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>
#include <memory>

namespace singleinstance {

// Connects, checks the peer, writes one encoded line and waits for it to leave. The waitFor calls
// drive the socket themselves, so no event loop has to be running yet.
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
    // write() only queues the bytes. Each pass waits up to kWriteTimeout, so the limit applies to
    // a stall and not to the whole message.
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(int(kWriteTimeout.count())))
            return false;
    }
    socket.disconnectFromServer();
    // The disconnect may already be complete, and then there is nothing to wait for. The result is
    // ignored because the bytes have left by now.
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(int(kWriteTimeout.count()));
    return true;
}

namespace {

// The probe sends nothing, so a running listener just sees a connection that ends without a
// message.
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

SingleInstanceServer::~SingleInstanceServer() = default;

bool SingleInstanceServer::start(const QString& socketName)
{
    using singleinstance::someoneAnswers;
    // A repeated call succeeds while listening, whatever name it passes.
    if (m_server && m_server->isListening())
        return true;
    // Asking first also covers platforms whose local servers may share a name.
    if (someoneAnswers(socketName))
        return false;
    // The unique_ptr deletes the server on each early return; after release() the parent object
    // owns it.
    auto server = std::make_unique<QLocalServer>(this);
    // Access rights are applied when the pipe is created, so this must come before listen().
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
        // With 16 connections being served, the 17th is dropped here; tearDown lowers the count
        // again.
        if (m_connections >= singleinstance::kMaxConnections) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        serve(socket);
    }
}

// Wires up one connection: readyRead feeds the reader, its messages go to deliver, and the end of
// the stream, a closing step or the idle timer leads to tearDown. The lambdas share reader and
// finished, which live as long as the signal connections holding them.
void SingleInstanceServer::serve(QLocalSocket* socket)
{
    ++m_connections;
    socket->setParent(this);
    auto reader = std::make_shared<instancemessage::ConnectionReader>();
    auto idle = new QTimer(socket);
    idle->setSingleShot(true);
    idle->setInterval(m_idleTimeout);

    // One ending can be reported twice, as an error and as a disconnect; the flag lets
    // m_connections drop only once.
    auto finished = std::make_shared<bool>(false);
    auto tearDown = [this, socket, finished] {
        if (*finished)
            return;
        *finished = true;
        --m_connections;
        // Comes before abort(), whose disconnected signal would otherwise call closed again.
        socket->disconnect(this);
        socket->abort();
        // tearDown can run inside one of the socket's own signals, so the deletion is deferred.
        socket->deleteLater();
    };
    auto deliver = [this](const std::vector<instancemessage::Parsed>& messages) { this->deliver(messages); };
    auto readAvailable = [socket, reader, idle, deliver, tearDown, finished] {
        if (*finished)
            return;
        const instancemessage::ConnectionReader::Step step = reader->push(socket->readAll());
        // Only a completed line restarts the timer, so a client trickling bytes without finishing
        // a line still times out.
        if (step.completedLines > 0)
            idle->start();
        deliver(step.messages);
        if (step.close)
            tearDown();
    };
    auto closed = [socket, reader, deliver, tearDown, readAvailable, finished] {
        if (*finished)
            return;
        // Bytes that arrived before the end are read first; that step may itself tear down, hence
        // the second check of finished.
        if (socket->bytesAvailable() > 0)
            readAvailable();
        if (*finished)
            return;
        deliver(reader->finish().messages);
        tearDown();
    };
    connect(socket, &QLocalSocket::readyRead, this, readAvailable);
    connect(socket, &QLocalSocket::disconnected, this, closed);
    connect(socket, &QLocalSocket::errorOccurred, this, closed);
    connect(idle, &QTimer::timeout, this, tearDown);
    idle->start();
    // Data or a disconnect that came before the signals were connected would not be announced
    // again, so both are handled here.
    if (socket->bytesAvailable() > 0)
        readAvailable();
    else if (socket->state() != QLocalSocket::ConnectedState)
        closed();
}
