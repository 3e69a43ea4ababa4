#pragma once

// The end-to-end harness: the real program on a virtual display (Xvfb and
// openbox, started once per test program) with an isolated HOME, and the
// tools to drive and observe it.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <tuple>

using namespace std::chrono_literals;

namespace e2e {

// A later start must have handed over and quit within this time.
constexpr auto kHandOverTimeout = 5s;
// The first window shows and the splash gives way to the page within this time.
constexpr auto kStartTimeout = 15s;
// Messages reach the running instance within this time.
constexpr auto kDeliveryTimeout = 5s;
// How long a started instance must keep running to count as running.
constexpr auto kStaysRunning = 2s;

inline int ms(std::chrono::milliseconds d)
{
    return int(d.count());
}

// Xvfb and openbox for the whole suite.
class VirtualDisplay {
public:
    bool start()
    {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        const QString openbox = QStandardPaths::findExecutable("openbox");
        if (xvfb.isEmpty() || openbox.isEmpty())
            return false;
        // Xvfb picks a free display and writes its number to stdout.
        m_xvfb.start(xvfb, {"-displayfd", "1", "-screen", "0", "1920x1080x24", "-nolisten", "tcp"});
        if (!m_xvfb.waitForStarted(5000))
            return false;
        QElapsedTimer timer;
        timer.start();
        QByteArray out;
        while (!out.contains('\n') && timer.elapsed() < 20000) {
            m_xvfb.waitForReadyRead(200);
            out += m_xvfb.readAllStandardOutput();
        }
        if (!out.contains('\n'))
            return false;
        m_display = ":" + QString::fromLatin1(out.trimmed());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("DISPLAY", m_display);
        m_openbox.setProcessEnvironment(env);
        m_openbox.start(openbox, {});
        if (!m_openbox.waitForStarted(5000))
            return false;
        // Windows mapped before the window manager manages the screen are
        // not framed, minimized or maximized: wait until it announces itself.
        timer.restart();
        while (timer.elapsed() < 20000) {
            QProcess xprop;
            xprop.setProcessEnvironment(env);
            xprop.start(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"});
            xprop.waitForFinished(2000);
            if (xprop.readAllStandardOutput().contains("window id"))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    ~VirtualDisplay()
    {
        for (QProcess* p : {&m_openbox, &m_xvfb}) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(3000))
                    p->kill();
                p->waitForFinished(1000);
            }
        }
    }
    QString display() const { return m_display; }

private:
    QProcess m_xvfb;
    QProcess m_openbox;
    QString m_display;
};

inline std::unique_ptr<VirtualDisplay> g_display;

#ifdef QB_TWO_SCREEN_X
// An X server with several monitors side by side (1920 x 1080 at 0,0 and
// 1280 x 720 at 1920,0 unless told otherwise) and openbox, started and
// stopped by scripts/two_screen_x.sh.
class MultiScreenDisplay {
public:
    // Starts on the first free display number from a range of its own;
    // `modes` as the script takes them ("1280x720"), left to right.
    bool start(const QStringList& modes = {})
    {
        int first = 300 + int(QCoreApplication::applicationPid() % 100);
        int last = first + 20;
        // QB_E2E_TWO_SCREEN_DISPLAY (":N") names the one display to use.
        const QString given = qEnvironmentVariable("QB_E2E_TWO_SCREEN_DISPLAY");
        if (given.startsWith(QLatin1Char(':')) && given.mid(1).toInt() > 0) {
            first = given.mid(1).toInt();
            last = first + 1;
        }
        for (int n = first; n < last; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            QProcess script;
            script.setProcessChannelMode(QProcess::MergedChannels);
            script.start("bash", QStringList{QB_TWO_SCREEN_X, "START", QStringLiteral(":%1").arg(n)} + modes);
            if (!script.waitForFinished(90000)) {
                script.kill();
                script.waitForFinished(2000);
            }
            m_log += QString::fromLocal8Bit(script.readAll());
            if (script.exitStatus() == QProcess::NormalExit && script.exitCode() == 0) {
                m_display = QStringLiteral(":%1").arg(n);
                return true;
            }
            // The script leaves nothing running when it fails; a display
            // taken in the meantime is tried again with the next number.
            runScript("STOP", QStringLiteral(":%1").arg(n));
        }
        return false;
    }
    ~MultiScreenDisplay()
    {
        if (!m_display.isEmpty())
            runScript("STOP", m_display);
    }
    QString display() const { return m_display; }
    // What the script said: the monitors, or why it failed.
    QString log() const { return m_log; }

private:
    static void runScript(const QString& action, const QString& display)
    {
        QProcess script;
        script.start("bash", {QB_TWO_SCREEN_X, action, display});
        script.waitForFinished(30000);
    }

    QString m_display;
    QString m_log;
};
#endif

class ShellEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // A loaded machine (another test run starting its own display at the
        // same moment) can make one start fail: try again with a new one.
        for (int attempt = 0; attempt < 3 && !g_display; ++attempt) {
            g_display = std::make_unique<VirtualDisplay>();
            if (!g_display->start())
                g_display.reset();
        }
    }
    static void TearDownTestSuite() { g_display.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(g_display) << "Xvfb or openbox is missing or did not start";
        useDisplay(g_display->display());
    }

    // An isolated HOME and runtime folder, and the program's environment on
    // `display`.
    void useDisplay(const QString& display)
    {
        ASSERT_TRUE(m_home.isValid() && m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", display);
        m_env.insert("HOME", m_home.path());
        m_env.insert("XDG_RUNTIME_DIR", m_runtime.path());
        m_env.insert("QT_QPA_PLATFORM", "xcb");
        m_env.insert("QT_LOGGING_RULES", "quellbrix.shell.info=true");
    }

    void TearDown() override
    {
        for (auto& p : m_started) {
            if (p->state() != QProcess::NotRunning) {
                p->terminate();
                if (!p->waitForFinished(5000))
                    p->kill();
                p->waitForFinished(2000);
            }
        }
    }

    QProcess* launch(const QStringList& args)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(m_env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setWorkingDirectory(m_home.path());
        p->start(QB_PROGRAM, args);
        EXPECT_TRUE(p->waitForStarted(5000));
        m_started.push_back(std::move(p));
        return m_started.back().get();
    }

    // Reads the process's output until it holds `text` (or time runs out).
    bool waitForOutput(QProcess* p, const QString& text, std::chrono::milliseconds timeout)
    {
        QElapsedTimer timer;
        timer.start();
        while (!output(p).contains(text)) {
            if (timer.elapsed() > timeout.count())
                return false;
            p->waitForReadyRead(100);
        }
        return true;
    }

    QString output(QProcess* p)
    {
        m_output[p] += QString::fromUtf8(p->readAll());
        return m_output[p];
    }

    int xdotool(const QStringList& args, QByteArray* out = nullptr)
    {
        QProcess tool;
        tool.setProcessEnvironment(m_env);
        tool.start("xdotool", args);
        tool.waitForFinished(10000);
        if (out)
            *out = tool.readAllStandardOutput();
        return tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
    }

    bool windowVisible() { return xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$"}) == 0; }

    bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done()) {
            if (timer.elapsed() > timeout.count())
                return false;
            QThread::msleep(100);
        }
        return true;
    }

    // Starts an instance and waits until its editor page listens.
    QProcess* startFirst(const QStringList& args = {})
    {
        QProcess* first = launch(args);
        EXPECT_TRUE(waitForOutput(first, "editor page shown", kStartTimeout)) << output(first).toStdString();
        return first;
    }

    QTemporaryDir m_home;
    QTemporaryDir m_runtime;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_started;
    std::map<QProcess*, QString> m_output;
};

} // namespace e2e

namespace e2e {

// The preference store of an isolated HOME.
inline QString preferencesFile(const QString& home)
{
    return QDir(home).filePath(".local/share/Tessarind/Quellbrix/preferences.sqlite3");
}

// Writes (type, value) rows into a fresh preference store.
inline void seedPreferences(const QString& file, const std::vector<std::tuple<QString, QString, QVariant>>& rows)
{
    QDir().mkpath(QFileInfo(file).path());
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "seed");
        db.setDatabaseName(file);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec("CREATE TABLE preferences(key TEXT PRIMARY KEY, type TEXT NOT NULL, value)"));
        for (const auto& [key, type, value] : rows) {
            q.prepare("INSERT INTO preferences(key, type, value) VALUES(?, ?, ?)");
            q.addBindValue(key);
            q.addBindValue(type);
            q.addBindValue(value);
            ASSERT_TRUE(q.exec());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("seed");
}

inline QString readPreference(const QString& file, const QString& key)
{
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "read");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare("SELECT value FROM preferences WHERE key = ?");
            q.addBindValue(key);
            if (q.exec() && q.next())
                value = q.value(0).toString();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("read");
    return value;
}

} // namespace e2e
