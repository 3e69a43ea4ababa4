#include "main/single_instance.h"

#include "main/instance_message.h"

#include <QDir>
#include <QStandardPaths>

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

} // namespace singleinstance

SingleInstanceServer::SingleInstanceServer(QObject* parent) : QObject(parent) {}

void SingleInstanceServer::deliver(const std::vector<instancemessage::Parsed>& messages)
{
    for (const instancemessage::Parsed& message : messages) {
        if (message.kind == instancemessage::Parsed::Kind::focus)
            Q_EMIT focusRequested();
        else if (message.kind == instancemessage::Parsed::Kind::open)
            Q_EMIT openRequested(message.path);
    }
}
