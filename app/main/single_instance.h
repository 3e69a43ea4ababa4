#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
class QLocalServer;
class QLocalSocket;
#endif

namespace instancemessage {
struct Parsed;
}

namespace singleinstance {

// How long a starting instance waits for a running one to answer.
inline constexpr std::chrono::milliseconds kConnectTimeout{1000};
// How long a written message may take to leave.
inline constexpr std::chrono::milliseconds kWriteTimeout{2000};
// A connection that completes no line for this long is closed.
inline constexpr std::chrono::milliseconds kIdleTimeout{5000};
// Connections served at once; further ones are closed on arrival.
inline constexpr int kMaxConnections = 16;

// The per-user socket name: on Windows a pipe name made of the product and the
// user's name (the pipe itself admits only that user); elsewhere a socket file
// in the user's private runtime folder. On Windows the pipe is Qt Network's
// local socket; elsewhere a Unix domain socket driven directly, so that the
// start-up, which becomes the listener before the first frame, loads no
// network library.
QString defaultSocketName();

// Hands the path (or, without a non-blank path, a request to come to the
// front) to the instance listening on `socketName`. True once the message
// was written.
bool sendMessage(const QString& socketName, const std::optional<QString>& path,
                 std::chrono::milliseconds connectTimeout = kConnectTimeout);

} // namespace singleinstance

// The listener of the first instance. Reads the line messages of later
// instances and reports the valid ones; bad input closes that connection
// only.
class SingleInstanceServer : public QObject {
    Q_OBJECT
public:
    explicit SingleInstanceServer(QObject* parent = nullptr);
    ~SingleInstanceServer() override;

    // Becomes the listener on `socketName`. False when another instance
    // answers there or the socket cannot be created. A socket file left by
    // an instance that no longer answers is replaced.
    bool start(const QString& socketName);

    bool isListening() const;
    QString fullServerName() const;
    int openConnections() const { return m_connections; }

    void setIdleTimeout(std::chrono::milliseconds timeout) { m_idleTimeout = timeout; }

Q_SIGNALS:
    void focusRequested();
    void openRequested(const QString& path);

private:
    // The messages one connection completed, reported in order.
    void deliver(const std::vector<instancemessage::Parsed>& messages);
    void acceptPending();

#ifdef Q_OS_WIN
    void serve(QLocalSocket* socket);
    QLocalServer* m_server = nullptr;
#else
    void serve(int descriptor);
    void stop();
    int m_listener = -1; // the listening socket
    QString m_path;      // its file, removed when the listener ends
    quint64 m_inode = 0; // and that file's identity
    quint64 m_device = 0;
#endif
    int m_connections = 0;
    std::chrono::milliseconds m_idleTimeout = singleinstance::kIdleTimeout;
};
