// Starts the real program twice (or more) on a virtual display and checks the
// single-instance hand-off as a user would see it.

#include "e2e_harness.h"

#include <QScopeGuard>

#include <algorithm>
#include <cstdio>
#include <unistd.h>

using namespace e2e;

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
