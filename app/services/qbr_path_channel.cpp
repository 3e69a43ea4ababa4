/*
 * Turns a published path into a queued signal, so publish() returns before any receiver has run.
 */
#include "services/qbr_path_channel.h"

#include "services/shell_log.h"

#include <QMetaMethod>
#include <QMetaObject>

QbrPathChannel::QbrPathChannel(QObject* parent) : QObject(parent) {}

bool QbrPathChannel::hasListeners() const
{
    return isSignalConnected(QMetaMethod::fromSignal(&QbrPathChannel::pathReceived));
}

void QbrPathChannel::publish(const QString& path)
{
    if (!hasListeners())
        return;
    // `this` as the context object drops the queued call if the channel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, path] {
            qCInfo(lcShell).noquote() << "project path delivered:" << path;
            Q_EMIT pathReceived(path);
        },
        Qt::QueuedConnection);
}
