// Starts the real program twice (or more) on a virtual display and checks the
// single-instance hand-off as a user would see it.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A later start must have handed over and quit within this time.
constexpr auto kHandOverTimeout = 5s;
// The first window shows and the splash gives way to the page within this time.
constexpr auto kStartTimeout = 15s;
// Messages reach the running instance within this time.
constexpr auto kDeliveryTimeout = 5s;
// How long a started instance must keep running to count as running.
constexpr auto kStaysRunning = 2s;

int ms(std::chrono::milliseconds d)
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
        while (!out.contains('\n') && timer.elapsed() < 10000) {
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
        while (timer.elapsed() < 10000) {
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

std::unique_ptr<VirtualDisplay> g_display;

class ShellEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        g_display = std::make_unique<VirtualDisplay>();
        if (!g_display->start())
            g_display.reset();
    }
    static void TearDownTestSuite() { g_display.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(g_display) << "Xvfb or openbox is missing or did not start";
        ASSERT_TRUE(m_home.isValid() && m_runtime.isValid());
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("DISPLAY", g_display->display());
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

} // namespace

TEST_F(ShellEndToEnd, SecondStartHandsItsProjectToTheFirstAndQuits)
{
    QProcess* first = startFirst();
    EXPECT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
    const QString project = QDir(m_home.path()).filePath("Cenas/Estúdio Ção.QBR");

    QProcess* second = launch({"--verbose", "\"" + project + "\""});
    ASSERT_TRUE(second->waitForFinished(ms(kHandOverTimeout))) << "the second start did not quit";
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);

    const QString delivered = "project path delivered: " + project;
    ASSERT_TRUE(waitForOutput(first, delivered, kDeliveryTimeout)) << output(first).toStdString();
    // Exactly once.
    QThread::sleep(1);
    EXPECT_EQ(output(first).count(delivered), 1);
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(ShellEndToEnd, SecondStartWithoutProjectBringsTheFirstToTheFront)
{
    QProcess* first = startFirst();
    QByteArray ids;
    ASSERT_EQ(xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$"}, &ids), 0);
    const QString window = QString::fromLatin1(ids.split('\n').first());
    ASSERT_EQ(xdotool({"windowminimize", "--sync", window}), 0);
    ASSERT_TRUE(waitFor([&] { return !windowVisible(); }, kDeliveryTimeout));

    QProcess* second = launch({});
    ASSERT_TRUE(second->waitForFinished(ms(kHandOverTimeout)));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(first, "focus requested", kDeliveryTimeout));
    EXPECT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout)) << "the window was not restored";
    EXPECT_FALSE(output(first).contains("project path delivered"));
}

TEST_F(ShellEndToEnd, SocketOfAKilledInstanceDoesNotBlockANewStart)
{
    QProcess* crashed = launch({});
    ASSERT_TRUE(waitFor([&] { return !QDir(m_runtime.path()).entryList(QDir::System).isEmpty(); }, kStartTimeout));
    crashed->kill();
    crashed->waitForFinished(5000);
    ASSERT_FALSE(QDir(m_runtime.path()).entryList(QDir::System).isEmpty()) << "the socket should be left behind";

    QProcess* next = launch({});
    EXPECT_FALSE(next->waitForFinished(ms(kStaysRunning))) << output(next).toStdString();
    ASSERT_TRUE(waitForOutput(next, "editor page shown", kStartTimeout));

    // And it serves later starts.
    QProcess* third = launch({"late.qbr"});
    ASSERT_TRUE(third->waitForFinished(ms(kHandOverTimeout)));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_TRUE(waitForOutput(next, "project path delivered: " + QDir(m_home.path()).filePath("late.qbr"),
                              kDeliveryTimeout))
        << output(next).toStdString();
}

// --- The editor page ---------------------------------------------------------------

namespace {

// The preference store of an isolated HOME.
QString preferencesFile(const QString& home)
{
    return QDir(home).filePath(".local/share/Tessarind/Quellbrix/preferences.sqlite3");
}

// Writes (type, value) rows into a fresh preference store.
void seedPreferences(const QString& file, const std::vector<std::tuple<QString, QString, QVariant>>& rows)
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

QString readPreference(const QString& file, const QString& key)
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

} // namespace

TEST_F(ShellEndToEnd, EditsMadeWithTheKeyboardSurviveClosingAndStartingAgain)
{
    const QString prefs = preferencesFile(m_home.path());
    seedPreferences(prefs, {{"shapes", "string",
                             R"([{"type":1,"x":300.0,"y":200.0,"size":80.0,"color":4294198070,)"
                             R"("customName":null,"isLocked":false,"isHidden":false}])"},
                            {"backgroundColor", "int", qint64(0xFF2196F3)}});
    QProcess* first = startFirst();
    ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
    QThread::msleep(1500); // the start-up window preparation
    // Tab selects the marker, arrow presses move it.
    ASSERT_EQ(xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key",
                       "--delay", "60", "Tab", "Right", "Right", "Right", "Down"}),
              0);
    QThread::msleep(300);
    // The session ends: the scene is saved on the way out, as when the window is closed.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000)) << "a termination request ends the program";
    EXPECT_EQ(first->exitCode(), 0);
    const QString shapes = readPreference(prefs, "shapes");
    EXPECT_TRUE(shapes.contains(R"("x":303.0,"y":201.0)")) << shapes.toStdString();
    EXPECT_EQ(readPreference(prefs, "backgroundColor").toLongLong(), qint64(0xFF2196F3));

    // The next start shows the same scene and saves it again unchanged.
    QProcess* again = startFirst();
    QThread::msleep(800);
    again->terminate();
    ASSERT_TRUE(again->waitForFinished(10000));
    EXPECT_EQ(readPreference(prefs, "shapes"), shapes);
}

TEST_F(ShellEndToEnd, PresentationCoversTheDisplayAndGivesTheWindowBack)
{
    startFirst();
    ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
    QThread::msleep(1500);
    // The window may be created anew when its decorations change: look it up each time.
    auto window = [&] {
        QByteArray ids;
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$"}, &ids);
        return QString::fromLatin1(ids.split('\n').first());
    };
    auto geometry = [&] {
        QByteArray out;
        xdotool({"getwindowgeometry", window()}, &out);
        return QString::fromLatin1(out);
    };
    auto state = [&] {
        QProcess xprop;
        xprop.setProcessEnvironment(m_env);
        xprop.start("xprop", {"-id", window(), "_NET_WM_STATE"});
        xprop.waitForFinished(5000);
        return QString::fromLatin1(xprop.readAllStandardOutput());
    };
    ASSERT_TRUE(waitFor([&] { return state().contains("MAXIMIZED_HORZ"); }, kDeliveryTimeout));

    ASSERT_EQ(xdotool({"windowactivate", "--sync", window(), "key", "F11"}), 0);
    EXPECT_TRUE(
        waitFor([&] { return geometry().contains("Position: 0,0") && geometry().contains("Geometry: 1920x1080"); },
                kDeliveryTimeout))
        << geometry().toStdString() << state().toStdString();

    QThread::msleep(1000); // the switch finishes after the window has its new place
    ASSERT_EQ(xdotool({"windowactivate", "--sync", window(), "key", "Escape"}), 0);
    EXPECT_TRUE(waitFor([&] { return !state().contains("ABOVE") && state().contains("MAXIMIZED_HORZ"); },
                        kDeliveryTimeout))
        << state().toStdString();
}

// --- Project files handed over ---------------------------------------------------------

namespace {

// A project with three black markers on a yellow background.
QString writeProject(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    QByteArray shapes;
    for (int k = 0; k < 3; ++k)
        shapes += QByteArray(k ? "," : "") + R"({"type":)" + QByteArray::number(k) + R"(,"x":)" +
                  QByteArray::number(150 + 200 * k) +
                  R"(.0,"y":200.0,"size":90.0,"color":4278190080,)"
                  R"("customName":null,"isLocked":false,"isHidden":false})";
    file.write(R"({"meta":{"format":"qbr","version":2,"app":"Quellbrix"},)"
               R"("project":{"name":"cena","backgroundColor":4294961979,"showGrid":true,"snapToGrid":false,)"
               R"("gridSize":32.0,"backgroundImageBase64":null,"backgroundImagePath":null},"shapes":[)" +
               shapes + "]}");
    return path;
}

constexpr qint64 kProjectColor = 4294961979; // 0xFFFFEB3B

} // namespace

TEST_F(ShellEndToEnd, AHandedOverProjectChangesTheSceneOnlyOnImportar)
{
    const QString prefs = preferencesFile(m_home.path());
    seedPreferences(prefs, {{"backgroundColor", "int", qint64(0xFF2196F3)}});
    QProcess* first = startFirst();
    ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
    QThread::msleep(1500); // the start-up window preparation
    const QString project = writeProject(QDir(m_home.path()).filePath("Projetos/cena recebida.qbr"));
    ASSERT_FALSE(project.isEmpty());
    const QString asked = "import question shown: " + project;

    // "Cancelar" (here: Escape) leaves the scene and the stored settings.
    QProcess* second = launch({project});
    ASSERT_TRUE(second->waitForFinished(ms(kHandOverTimeout)));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitForOutput(first, asked, kDeliveryTimeout)) << output(first).toStdString();
    ASSERT_EQ(
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key", "Escape"}),
        0);
    QThread::msleep(500);
    EXPECT_FALSE(output(first).contains("project imported"));
    EXPECT_EQ(readPreference(prefs, "backgroundColor").toLongLong(), qint64(0xFF2196F3));

    // The next hand-over asks again; "Importar" (it has the focus) applies and saves.
    QProcess* third = launch({project});
    ASSERT_TRUE(third->waitForFinished(ms(kHandOverTimeout)));
    ASSERT_TRUE(waitFor(
        [&] {
            first->waitForReadyRead(50);
            return output(first).count(asked) == 2;
        },
        kDeliveryTimeout))
        << output(first).toStdString();
    ASSERT_EQ(
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key", "Return"}),
        0);
    ASSERT_TRUE(waitForOutput(first, "project imported: 3 markers", kDeliveryTimeout))
        << output(first).toStdString();
    // The save writes key by key, the markers after the colour and the grid: wait for them.
    EXPECT_TRUE(waitFor([&] { return readPreference(prefs, "shapes").count("\"type\"") == 3; }, kDeliveryTimeout))
        << readPreference(prefs, "shapes").toStdString();
    EXPECT_EQ(readPreference(prefs, "backgroundColor").toLongLong(), kProjectColor);
    EXPECT_EQ(readPreference(prefs, "gridSize").toDouble(), 32.0);
}

TEST_F(ShellEndToEnd, AProjectOnTheCommandLineIsAskedAboutAfterTheStoredSceneHasLoaded)
{
    const QString prefs = preferencesFile(m_home.path());
    seedPreferences(prefs, {{"backgroundColor", "int", qint64(0xFF2196F3)},
                            {"shapes", "string",
                             R"([{"type":1,"x":300.0,"y":200.0,"size":80.0,"color":4294198070,)"
                             R"("customName":null,"isLocked":false,"isHidden":false}])"}});
    const QString project = writeProject(QDir(m_home.path()).filePath("inicial.qbr"));
    QProcess* first = launch({"\"" + project + "\""});
    ASSERT_TRUE(waitForOutput(first, "import question shown: " + project, kStartTimeout))
        << output(first).toStdString();
    ASSERT_EQ(
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key", "Return"}),
        0);
    ASSERT_TRUE(waitForOutput(first, "project imported: 3 markers", kDeliveryTimeout))
        << output(first).toStdString();
    // The imported scene, not the stored one, is what was saved (key by key: wait for the last one too).
    EXPECT_TRUE(waitFor(
        [&] {
            return readPreference(prefs, "backgroundColor").toLongLong() == kProjectColor &&
                   readPreference(prefs, "shapes").count("\"type\"") == 3;
        },
        kDeliveryTimeout))
        << readPreference(prefs, "shapes").toStdString();
}

// --- Stored values that cannot be read ------------------------------------------------

namespace {

// Every row of the store but the preset list (the official templates are
// added to it at the first start) as (key, type, SQL type, value in hex), a
// line each.
std::string storedRows(const QString& file)
{
    QStringList rows;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rows");
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.exec("SELECT key, type, typeof(value), hex(value) FROM preferences WHERE key <> 'presets' "
                   "ORDER BY key");
            while (q.next())
                rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                    q.value(3).toString()}
                            .join('|');
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("rows");
    return rows.join('\n').toStdString();
}

} // namespace

// A store holding one value this version cannot read: the editor starts with
// everything else, and closing it leaves every stored byte as it was.
TEST_F(ShellEndToEnd, AStoredValueThatCannotBeReadSurvivesStartAndClose)
{
    const char* const marker = R"({"type":1,"x":300.0,"y":200.0,"size":80.0,"color":4294198070,)"
                               R"("customName":null,"isLocked":false,"isHidden":false})";
    const struct {
        const char* name;
        std::tuple<QString, QString, QVariant> bad;
    } cases[] = {
        {"a marker of a newer kind",
         {"shapes", "string",
          QStringLiteral("[%1,%2]").arg(
              marker, R"({"type":9,"x":10.0,"y":10.0,"size":40.0,"color":4278190080,"twist":2})")}},
        {"backgroundColor as text", {"backgroundColor", "string", "verde"}},
        {"gridSize as text", {"gridSize", "string", "16"}},
        {"shapes that is not a list", {"shapes", "string", R"({"type":1})"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir home;
        m_env.insert("HOME", home.path());
        const QString prefs = preferencesFile(home.path());
        std::vector<std::tuple<QString, QString, QVariant>> rows = {
            {"backgroundColor", "int", qint64(0xFF2196F3)},
            {"keepScreenOn", "bool", 0},
            {"shapeSize", "double", 60.0},
            {"selectedShape", "int", 0},
            {"selectedShapeColor", "int", qint64(0xFFFFFFFF)},
            {"showGrid", "bool", 1},
            {"snapToGrid", "bool", 0},
            {"gridSize", "double", 32.0},
            {"shapes", "string", QStringLiteral("[%1]").arg(marker)},
            {"presets", "string", "[]"},
            {"officialTrackingTemplatesAdded_v2", "bool", 1},
        };
        for (auto& row : rows)
            if (std::get<0>(row) == std::get<0>(c.bad))
                row = c.bad;
        seedPreferences(prefs, rows);
        const std::string before = storedRows(prefs);
        ASSERT_EQ(std::count(before.begin(), before.end(), '\n') + 2, long(rows.size()));

        QProcess* editor = startFirst();
        ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
        editor->terminate(); // as when the window is closed: the scene is saved on the way out
        ASSERT_TRUE(editor->waitForFinished(10000));
        EXPECT_EQ(editor->exitCode(), 0);
        EXPECT_EQ(storedRows(prefs), before);
        EXPECT_EQ(QDir(QFileInfo(prefs).path()).entryList({"preferences.sqlite3.unread-*"}, QDir::Files).size(),
                  1);
    }
}

#ifndef Q_OS_WIN
// A project whose name is not UTF-8, handed over by a second start and named
// on the command line of the first: both reach the question and import.
TEST_F(ShellEndToEnd, AProjectNamedWithBytesThatAreNotTextIsOpened)
{
    const QString project = writeProject(QDir(m_home.path()).filePath("Projetos/cena.qbr"));
    ASSERT_FALSE(project.isEmpty());
    const QByteArray raw = QFile::encodeName(m_home.path()) + "/Projetos/cena\xff\xfe.qbr";
    ASSERT_EQ(::rename(QFile::encodeName(project).constData(), raw.constData()), 0);
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); }); // Qt cannot remove it
    // The name's bytes as a shell passes them (QProcess would take them for text).
    const auto startWithRawName = [&] {
        auto p = std::make_unique<QProcess>();
        QProcessEnvironment env = m_env;
        env.insert("QB_PROGRAM", QB_PROGRAM);
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setWorkingDirectory(m_home.path() + "/Projetos");
        // A relative name: the hand-over makes it absolute without losing a byte.
        p->start("/bin/sh", {"-c", R"sh(exec "$QB_PROGRAM" "$(printf 'cena\377\376.qbr')")sh"});
        EXPECT_TRUE(p->waitForStarted(5000));
        m_started.push_back(std::move(p));
        return m_started.back().get();
    };

    QProcess* first = startFirst();
    ASSERT_TRUE(waitFor([&] { return windowVisible(); }, kDeliveryTimeout));
    QThread::msleep(1500); // the start-up window preparation
    QProcess* second = startWithRawName();
    ASSERT_TRUE(second->waitForFinished(ms(kHandOverTimeout)));
    EXPECT_EQ(second->exitCode(), 0);
    ASSERT_TRUE(waitForOutput(first, "import question shown:", kDeliveryTimeout)) << output(first).toStdString();
    ASSERT_EQ(
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key", "Return"}),
        0);
    EXPECT_TRUE(waitForOutput(first, "project imported: 3 markers", kDeliveryTimeout))
        << output(first).toStdString();
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(10000));

    QProcess* initial = startWithRawName();
    ASSERT_TRUE(waitForOutput(initial, "import question shown:", kStartTimeout)) << output(initial).toStdString();
    ASSERT_EQ(
        xdotool({"search", "--onlyvisible", "--name", "^Quellbrix$", "windowactivate", "--sync", "key", "Return"}),
        0);
    EXPECT_TRUE(waitForOutput(initial, "project imported: 3 markers", kDeliveryTimeout))
        << output(initial).toStdString();
}
#endif
