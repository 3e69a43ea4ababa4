/*
 * Checks that a wake lock asks for one inhibition per hold, gives back the cookie it received and
 * reports failures as errors. The D-Bus tests, built only with QB_WAKE_LOCK_DBUS, connect a fake
 * service and the lock to a private bus under two connection names, "service" and "client". The
 * test then compares the lock's own answers with the log of calls the service received. The last
 * test needs no bus of its own and checks the lock that the system factory returns.
 */
#include "services/wake_lock.h"

#include <gtest/gtest.h>

#ifdef QB_WAKE_LOCK_DBUS

#include "services/wake_lock_dbus.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

namespace {

// A screen-saver service that records what it is asked. It lives on a thread
// of its own, so the lock's blocking calls from the test's thread get their
// answers.
class FakeScreenSaver : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    // One received call, with its arguments in the order sent: application and reason for Inhibit,
    // the cookie for UnInhibit.
    struct Call {
        QString method;
        QVariantList arguments;
    };

    // Returns a copy made under the mutex, so the test can read it while the service thread goes
    // on appending.
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    void setRefusing(bool refusing)
    {
        QMutexLocker lock(&m_mutex);
        m_refusing = refusing;
    }

public Q_SLOTS:
    // The slots are exported under their C++ names, so these must stay spelled as the D-Bus
    // methods are.
    uint Inhibit(const QString& application, const QString& reason)
    {
        QMutexLocker lock(&m_mutex);
        // Logged before the refusal check, so refused requests appear in the log as well.
        m_calls.append({QStringLiteral("Inhibit"), {application, reason}});
        if (m_refusing) {
            // The error reply takes the place of the normal one; the 0 returned below is not sent
            // to the caller.
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("inhibition refused by policy"));
            return 0;
        }
        // Incremented before it is returned, so the first cookie is 41 and the next 42. A refused
        // request uses up no number.
        return ++m_lastCookie;
    }
    void UnInhibit(uint cookie)
    {
        QMutexLocker lock(&m_mutex);
        m_calls.append({QStringLiteral("UnInhibit"), {cookie}});
    }

private:
    mutable QMutex m_mutex;
    QList<Call> m_calls;
    uint m_lastCookie = 40;
    bool m_refusing = false;
};

// A private session bus (dbus-daemon) for the test's lifetime.
class WakeLockDBusTest : public ::testing::Test {
protected:
    // TearDown() runs even when this skips or fails part-way, so it has to cope with a daemon,
    // thread or service that was never started.
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed (scripts/bootstrap.sh installs it)";
        // --print-address writes the bus address to standard output, and --nofork keeps the daemon
        // in the process that m_daemon holds, so kill() reaches it.
        m_daemon.start(daemon, {"--session", "--print-address", "--nofork"});
        ASSERT_TRUE(m_daemon.waitForStarted(5000));
        // The address may arrive in pieces, so this waits for a whole line, at most five seconds
        // for each piece.
        while (!m_daemon.canReadLine())
            ASSERT_TRUE(m_daemon.waitForReadyRead(5000)) << m_daemon.readAllStandardError().toStdString();
        m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
        ASSERT_FALSE(m_address.isEmpty());
        m_serviceThread.start();
    }

    void TearDown() override
    {
        // Connections are cached by name. Without this, the next test's connectToBus() would get
        // the old connection instead of one to its own daemon.
        QDBusConnection::disconnectFromBus(QStringLiteral("service"));
        QDBusConnection::disconnectFromBus(QStringLiteral("client"));
        // The service belongs to the other thread, so its deletion is posted there, and before
        // quit(), while that thread can still carry it out. wait() then lets the thread end before
        // its QThread object is destroyed.
        if (m_service)
            m_service->deleteLater();
        m_serviceThread.quit();
        m_serviceThread.wait();
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // Puts the fake service on the bus.
    FakeScreenSaver& startService()
    {
        m_service = new FakeScreenSaver;
        // Done before the object is registered, so that its slots run on the service thread from
        // the first call.
        m_service->moveToThread(&m_serviceThread);
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("service"));
        EXPECT_TRUE(bus.isConnected());
        EXPECT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), m_service,
                                       QDBusConnection::ExportAllSlots));
        // The name is claimed last, so whoever sees it on the bus also finds the object behind it.
        EXPECT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.ScreenSaver")));
        return *m_service;
    }

    QDBusConnection clientBus() { return QDBusConnection::connectToBus(m_address, QStringLiteral("client")); }

    QProcess m_daemon;
    QString m_address;
    QThread m_serviceThread;
    FakeScreenSaver* m_service = nullptr;
};

TEST_F(WakeLockDBusTest, InhibitsOnceAndUninhibitsWithTheCookieItGot)
{
    FakeScreenSaver& service = startService();
    DBusScreenSaverWakeLock lock(clientBus());

    EXPECT_TRUE(lock.release().ok()); // nothing held yet: no call
    EXPECT_TRUE(lock.acquire().ok());
    EXPECT_TRUE(lock.acquire().ok()); // still the one inhibition
    EXPECT_TRUE(lock.isHeld());
    QList<FakeScreenSaver::Call> calls = service.calls();
    ASSERT_EQ(calls.size(), 1);
    EXPECT_EQ(calls[0].method, QStringLiteral("Inhibit"));
    EXPECT_EQ(calls[0].arguments.value(0).toString(), QStringLiteral("Quellbrix"));
    EXPECT_FALSE(calls[0].arguments.value(1).toString().isEmpty());

    EXPECT_TRUE(lock.release().ok());
    EXPECT_TRUE(lock.release().ok());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(lock.acquire().ok());
    EXPECT_TRUE(lock.release().ok());

    calls = service.calls();
    // The second round adds three entries to the first Inhibit: UnInhibit(41), Inhibit,
    // UnInhibit(42). The repeated release() adds none, and each release must carry the cookie of
    // its own hold.
    ASSERT_EQ(calls.size(), 4);
    EXPECT_EQ(calls[1].method, QStringLiteral("UnInhibit"));
    EXPECT_EQ(calls[1].arguments.value(0).toUInt(), 41u);
    EXPECT_EQ(calls[2].method, QStringLiteral("Inhibit"));
    EXPECT_EQ(calls[3].method, QStringLiteral("UnInhibit"));
    EXPECT_EQ(calls[3].arguments.value(0).toUInt(), 42u);
}

TEST_F(WakeLockDBusTest, ALockStillHeldIsLetGoWhenDestroyed)
{
    FakeScreenSaver& service = startService();
    {
        DBusScreenSaverWakeLock lock(clientBus());
        ASSERT_TRUE(lock.acquire().ok());
    }
    // Read after the inner scope has ended, so the second entry can only come from the lock's
    // destructor.
    const QList<FakeScreenSaver::Call> calls = service.calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_EQ(calls[1].method, QStringLiteral("UnInhibit"));
    EXPECT_EQ(calls[1].arguments.value(0).toUInt(), 41u);
}

TEST_F(WakeLockDBusTest, NoServiceOrARefusalIsAnError)
{
    DBusScreenSaverWakeLock lock(clientBus());
    // The bus is running but nobody owns the screen-saver name yet.
    const Status noService = lock.acquire();
    ASSERT_FALSE(noService.ok());
    EXPECT_FALSE(noService.error().isEmpty());
    EXPECT_FALSE(lock.isHeld());
    EXPECT_TRUE(lock.release().ok());

    FakeScreenSaver& service = startService();
    service.setRefusing(true);
    // The same lock object is used throughout: a failed acquire() must leave it not held and able
    // to try again, and the service's own error text must reach the caller.
    const Status refused = lock.acquire();
    ASSERT_FALSE(refused.ok());
    EXPECT_TRUE(refused.error().contains(QStringLiteral("refused by policy"))) << refused.error().toStdString();
    EXPECT_FALSE(lock.isHeld());

    service.setRefusing(false);
    EXPECT_TRUE(lock.acquire().ok());
    EXPECT_TRUE(lock.isHeld());
}

TEST(WakeLockDBus, NoBusIsAnError)
{
    // No connection was opened under this name, so the object is a disconnected one. That needs no
    // daemon, hence no fixture.
    DBusScreenSaverWakeLock lock(QDBusConnection(QStringLiteral("never-connected")));
    const Status noBus = lock.acquire();
    ASSERT_FALSE(noBus.ok());
    EXPECT_TRUE(noBus.error().contains(QStringLiteral("D-Bus"))) << noBus.error().toStdString();
    EXPECT_FALSE(lock.isHeld());
}

} // namespace

#include "wake_lock_test.moc"

#endif // QB_WAKE_LOCK_DBUS

// acquire() is not called, so the result does not depend on whether this machine can grant an
// inhibition.
TEST(SystemWakeLock, ReleaseWithoutAcquireSucceeds)
{
    const std::unique_ptr<WakeLock> lock = createSystemWakeLock();
    ASSERT_TRUE(lock);
    EXPECT_FALSE(lock->isHeld());
    EXPECT_TRUE(lock->release().ok());
}
