/*
 * Holds the screen on by keeping the cookie that Inhibit returned and handing it back with
 * UnInhibit. The optional cookie is the whole state: set means held, so acquire() and release()
 * both test it first and repeated calls send nothing.
 */
#include "services/wake_lock_dbus.h"

#include <QDBusError>
#include <QDBusMessage>

namespace {

const QString kService = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kPath = QStringLiteral("/org/freedesktop/ScreenSaver");
const QString kInterface = QStringLiteral("org.freedesktop.ScreenSaver");
const QString kApplication = QStringLiteral("Quellbrix");
const QString kReason = QStringLiteral("Mantendo a tela ligada enquanto o fundo é exibido");
constexpr int kCallTimeoutMs = 3000;

QString replyError(const QDBusMessage& reply)
{
    // Some error replies carry no text; the D-Bus error name is then the only clue left.
    const QString message = reply.errorMessage().trimmed();
    return message.isEmpty() ? reply.errorName() : message;
}

} // namespace

DBusScreenSaverWakeLock::DBusScreenSaverWakeLock(QDBusConnection bus) : m_bus(std::move(bus)) {}

DBusScreenSaverWakeLock::~DBusScreenSaverWakeLock()
{
    // The status is dropped, as a destructor has no one to report to; without a cookie this sends
    // nothing.
    release();
}

Status DBusScreenSaverWakeLock::acquire()
{
    if (m_cookie)
        return Status::success();
    if (!m_bus.isConnected()) {
        const QString detail = m_bus.lastError().message();
        return Status::failure(QStringLiteral("sem conexão com o barramento de sessão D-Bus") +
                               (detail.isEmpty() ? QString() : QStringLiteral(": ") + detail));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Inhibit"));
    call << kApplication << kReason;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Status::failure(QStringLiteral("o serviço de proteção de tela não atendeu: ") + replyError(reply));
    const QList<QVariant> arguments = reply.arguments();
    // The exact type is checked because toUInt() turns an unusable value into 0, which would then
    // be stored as a real cookie.
    if (arguments.size() != 1 || arguments.first().metaType() != QMetaType::fromType<uint>())
        return Status::failure(QStringLiteral("o serviço de proteção de tela deu uma resposta inesperada"));
    m_cookie = arguments.first().toUInt();
    return Status::success();
}

Status DBusScreenSaverWakeLock::release()
{
    if (!m_cookie)
        return Status::success();
    const uint cookie = *m_cookie;
    // Cleared before the connection test and the call, so every exit below leaves isHeld() false
    // and a second release() cannot send the same cookie twice.
    m_cookie.reset();
    if (!m_bus.isConnected())
        return Status::failure(QStringLiteral("sem conexão com o barramento de sessão D-Bus"));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("UnInhibit"));
    call << cookie;
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return Status::failure(QStringLiteral("o serviço de proteção de tela não atendeu: ") + replyError(reply));
    return Status::success();
}
