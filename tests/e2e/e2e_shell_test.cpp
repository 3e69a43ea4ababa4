// Starts the real program twice (or more) on a virtual display and checks the
// single-instance hand-off as a user would see it.

#include "e2e_harness.h"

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
