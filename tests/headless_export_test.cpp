/*
 * Runs the program with --export as a child process and judges it by its exit code, its messages
 * and the files it leaves. Most tests go through runProgram, which takes the display settings out
 * of the environment; tests that need a shell, a private mount or a kill start their own QProcess.
 * The fixture gives each test a temporary folder and writes the projects into it, and the results
 * are read back as pictures or raw bytes. Exit code 0 means exported, 1 a project or output that
 * cannot be used, and 2 refused arguments.
 */
#include "models/json_helpers.h"
#include "support/test_support.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <zlib.h>

#include <QScopeGuard>

#ifndef Q_OS_WIN
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

struct ProgramRun {
    // Stays -1 when the program did not finish in time and becomes -2 when it crashed, so neither
    // can be mistaken for the codes 0, 1 and 2 that the tests expect.
    int exitCode = -1;
    QString err;
    QString out;
};

ProgramRun runProgram(const QStringList& args, int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these three variables the child finds no X11 or Wayland display and no platform
    // plugin chosen for it, so the export has to work with no screen on its own.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(testsupport::programPath(), args);
    ProgramRun run;
    // Also false when the program could not be started, so that case ends here too, with exit code
    // -1 and the same text.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits again after the kill, so the process is really gone before the QProcess is
        // destroyed.
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    // exitCode() means something only after a normal exit, hence the separate value for a crash.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

class HeadlessExport : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Creates the file or replaces one of the same name, and returns its full path for use as an
    // argument. The QFile closes when the function returns, so the bytes are on file before the
    // program is started.
    QString write(const QString& name, const QByteArray& bytes) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path(name);
    }

    // A small hand-written project: blue background, a red filled circle in
    // the top-left and a hidden green one on the right.
    QString project(const QString& extraProject = {}) const
    {
        // The %1 sits right after the last project field, so extraProject must be empty or begin
        // with a comma. The file name is fixed: a second call in the same test replaces the first
        // project. The colours are ARGB as decimal numbers, for example 4294901760 is 0xFFFF0000,
        // opaque red.
        const QByteArray text = QStringLiteral(R"({
  "meta": {"format": "qbr", "version": 2},
  "project": {"backgroundColor": 4278190335, "canvasWidth": 400.0, "canvasHeight": 200.0%1},
  "shapes": [
    {"type": 5, "x": 0, "y": 0, "size": 100, "color": 4294901760},
    {"type": 5, "x": 300, "y": 0, "size": 100, "color": 4278255360, "isHidden": true}
  ]
})")
                                    .arg(extraProject)
                                    .toUtf8();
        return write(QStringLiteral("scene.qbr"), text);
    }
};

// Makes a PNG of a few bytes whose header announces any size. It starts from a real 1 x 1 picture
// and overwrites only the two sizes and the checksum, so the rest of the structure stays valid.
QByteArray pngClaimingSize(quint32 width, quint32 height)
{
    QByteArray png = testsupport::qtPng(testsupport::solidImage(1, 1, Qt::red, QImage::Format_RGB32));
    // IHDR data starts at offset 16: width, height (big endian); CRC after 13 bytes.
    auto put32 = [&](int offset, quint32 v) {
        // Highest byte first, as PNG wants it: 20000 is 0x4E20 and becomes 00 00 4E 20.
        png[offset] = char(v >> 24);
        png[offset + 1] = char(v >> 16);
        png[offset + 2] = char(v >> 8);
        png[offset + 3] = char(v);
    };
    put32(16, width);
    put32(20, height);
    // The checksum covers the 4 bytes of the chunk type at offset 12 and the 13 data bytes after
    // it, 17 in all, and so is stored at 12 + 17 = 29. With the old checksum a reader could refuse
    // the header as damaged and never get to the size.
    const quint32 crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + 12), 17);
    put32(29, crc);
    return png;
}

} // namespace

TEST_F(HeadlessExport, RendersPngJpegAndPdf)
{
    const QString qbr = project();
    const ProgramRun png = runProgram({"--export", qbr, path("out.png")});
    ASSERT_EQ(png.exitCode, 0) << png.err.toStdString();
    QImage image(path("out.png"));
    ASSERT_EQ(image.size(), QSize(400, 200));
    EXPECT_EQ(image.pixel(50, 50), qRgb(255, 0, 0));
    // The hidden green shape would cover this point, so blue shows that hidden shapes are left
    // out.
    EXPECT_EQ(image.pixel(350, 50), qRgb(0, 0, 255));

    // The suffix is in capitals on purpose: the format must be recognised whatever the case. The
    // 400 x 200 canvas at 1920 wide gives a height of 960.
    const ProgramRun jpg =
        runProgram({"--export", qbr, path("out.JPEG"), "--size", "Desktop / 1080p (1920w)", "--quality", "50"});
    ASSERT_EQ(jpg.exitCode, 0) << jpg.err.toStdString();
    QFile jpegFile(path("out.JPEG"));
    ASSERT_TRUE(jpegFile.open(QIODevice::ReadOnly));
    // These three bytes open every JPEG file. Checking them shows the format itself, since QImage
    // would load a PNG with the wrong suffix as well.
    EXPECT_TRUE(jpegFile.read(3) == QByteArray("\xFF\xD8\xFF"));
    EXPECT_EQ(QImage(path("out.JPEG")).size(), QSize(1920, 960));

    const ProgramRun portrait = runProgram(
        {"--export", qbr, path("p.png"), "--portrait", "--scale", "0.5", "--canvas", "800x400", "--dpr", "3"});
    ASSERT_EQ(portrait.exitCode, 0) << portrait.err.toStdString();
    // Rendered at 1600x800 (ratio capped at 2), turned, then halved.
    EXPECT_EQ(QImage(path("p.png")).size(), QSize(400, 800));

    const ProgramRun pdf = runProgram({"--export", qbr, path("out.pdf")});
    ASSERT_EQ(pdf.exitCode, 0) << pdf.err.toStdString();
    QFile pdfFile(path("out.pdf"));
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().startsWith("%PDF-"));
}

TEST_F(HeadlessExport, PdfHoldsExactlyThePngPixels)
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdfimages")).isEmpty())
        GTEST_SKIP() << "pdfimages (poppler-utils) is not installed";
    const QString qbr = project();
    // The same options go to both exports, including a scale that makes the picture smaller, so a
    // second resampling or lossy compression on the PDF side would show up as different pixels.
    const QStringList options = {"--portrait", "--scale", "0.7", "--size", "Mobile HD (720w)"};
    ASSERT_EQ(runProgram(QStringList{"--export", qbr, path("same.png")} + options).exitCode, 0);
    ASSERT_EQ(runProgram(QStringList{"--export", qbr, path("same.pdf")} + options).exitCode, 0);
    QProcess extract;
    extract.start(QStringLiteral("pdfimages"), {"-png", path("same.pdf"), path("extracted")});
    ASSERT_TRUE(extract.waitForFinished(60000));
    ASSERT_EQ(extract.exitCode(), 0);
    // Both pictures are brought to one pixel format first, because QImage compares unequal when
    // the formats differ even if the colours agree.
    const QImage fromPdf = QImage(path("extracted-000.png")).convertToFormat(QImage::Format_RGB32);
    const QImage fromPng = QImage(path("same.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(fromPng.isNull());
    // 720 x 0.7 = 504 wide in landscape (504 x 252), turned for portrait.
    EXPECT_EQ(fromPng.size(), QSize(252, 504));
    EXPECT_TRUE(fromPdf == fromPng);
}

TEST_F(HeadlessExport, HelpVersionAndArgumentErrors)
{
    const ProgramRun help = runProgram({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains("--export"));
    const ProgramRun version = runProgram({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.contains("1.0.9+30"));

    const QString qbr = project();
    // Covers missing arguments, an unknown or absent suffix, unknown names, numbers out of range,
    // text that is no number, an option without its value, and two options that contradict each
    // other.
    const QStringList bad[] = {
        {"--export"},
        {"--export", qbr},
        {"--export", qbr, path("o.gif")},
        {"--export", qbr, path("o")},
        {"--export", qbr, path("o.png"), "--size", "Huge"},
        {"--export", qbr, path("o.png"), "--scale", "3"},
        {"--export", qbr, path("o.png"), "--scale", "abc"},
        {"--export", qbr, path("o.png"), "--quality", "5"},
        {"--export", qbr, path("o.png"), "--quality"},
        {"--export", qbr, path("o.png"), "--canvas", "100"},
        {"--export", qbr, path("o.png"), "--canvas", "0x100"},
        {"--export", qbr, path("o.png"), "--dpr", "-1"},
        {"--export", qbr, path("o.png"), "--frobnicate"},
        {"--export", qbr, path("o.png"), "--landscape", "--portrait"},
    };
    for (const QStringList& args : bad) {
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        // A refusal has to print the usage too, not just fail.
        EXPECT_TRUE(run.err.contains("Quellbrix --export")) << args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

// --canvas has one rule, said in one message, with exit code 2 for every
// canvas it refuses (also one the rendering could not hold).
TEST_F(HeadlessExport, OneRuleForTheCanvasWithExitCodeTwo)
{
    const QString qbr = project();
    // Several of these have both sides in range and fail on the area alone: 10000x10001 is
    // 100,010,000 pixels. The pixel ratio counts as well: 12000x100 at ratio 2 would be 24000
    // wide, past the 20000 limit, and the order of the two options must not matter.
    const QStringList refused[] = {
        {"--canvas", "20001x10"},
        {"--canvas", "20000x20000"},
        {"--canvas", "1.5x1.5"},
        {"--canvas", "2x1"},
        {"--canvas", "10000x10001"},
        {"--canvas", "8000x8000", "--dpr", "2"},
        {"--dpr", "2", "--canvas", "12000x100"},
        {"--canvas", "abc"},
        {"--canvas", "nanx100"},
    };
    QString message;
    for (const QStringList& extra : refused) {
        const ProgramRun run = runProgram(QStringList{"--export", qbr, path("o.png")} + extra);
        EXPECT_EQ(run.exitCode, 2) << extra.join(' ').toStdString() << run.err.toStdString();
        // Only the first line holds the message; what follows may differ without breaking the
        // comparison.
        const QString first = run.err.section('\n', 0, 0);
        EXPECT_TRUE(first.contains("2 a 20000")) << first.toStdString();
        // The first refusal supplies the text that the others must match word for word.
        if (message.isEmpty())
            message = first;
        EXPECT_EQ(first, message) << extra.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("o.png")));

    // Canvases at or near the limits that must still pass. 20000x10 is halved on both sides to
    // 10000x5, which keeps its shape.
    const struct {
        QStringList extra;
        QSize size;
    } accepted[] = {
        {{"--canvas", "2x2"}, QSize(2, 2)},
        {{"--canvas", "20000x10"}, QSize(10000, 5)}, // sides are kept within 10000 by shrinking
        {{"--canvas", "3000x1000", "--dpr", "2"}, QSize(6000, 2000)},
    };
    for (const auto& c : accepted) {
        const ProgramRun run = runProgram(QStringList{"--export", qbr, path("ok.png")} + c.extra);
        ASSERT_EQ(run.exitCode, 0) << c.extra.join(' ').toStdString() << run.err.toStdString();
        EXPECT_EQ(QImage(path("ok.png")).size(), c.size) << c.extra.join(' ').toStdString();
    }
}

#ifndef Q_OS_WIN
// A project and an output whose names are not UTF-8 are read and written
// under exactly their bytes.
TEST_F(HeadlessExport, FileNamesThatAreNotTextAreUsedAsGiven)
{
    const QString qbr = project();
    const QByteArray folder = QFile::encodeName(dir.path());
    // The bytes FF and FE never occur in UTF-8, so a name that is converted to text and back would
    // not come out the same.
    const QByteArray input = folder + "/cena\xff\xfe.qbr";
    // The literal is split because a hex escape takes in every hex digit that follows: written in
    // one piece, the d and a of "da" would become part of the escape.
    const QByteArray output = folder + "/sa\xff" + "da.png";
    // Qt cannot remove these names: the test does.
    const auto removeRaw = qScopeGuard([&] {
        ::unlink(input.constData());
        ::unlink(output.constData());
    });
    // Uses the C call because the new name has to be given as bytes. The clean-up above is already
    // in place, so it also runs if this or a later assertion ends the test early.
    ASSERT_EQ(::rename(QFile::encodeName(qbr).constData(), input.constData()), 0);
    // The arguments' bytes as a shell passes them (QProcess would take them for text).
    QProcess shell;
    // The paths reach the script through the environment instead of being pasted into it, so
    // spaces or quotes in them need no escaping.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.insert(QStringLiteral("QB_PROGRAM"), testsupport::programPath());
    env.insert(QStringLiteral("QB_DIR"), dir.path());
    shell.setProcessEnvironment(env);
    // printf writes the odd bytes from octal: 377 is FF and 376 is FE. exec replaces the shell
    // with the program, so the exit code read below is the program's own.
    shell.start(QStringLiteral("/bin/sh"),
                {"-c", R"sh(exec "$QB_PROGRAM" --export "$QB_DIR/$(printf 'cena\377\376.qbr')" )sh"
                       R"sh("$QB_DIR/$(printf 'sa\377da.png')")sh"});
    ASSERT_TRUE(shell.waitForFinished(60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
    struct stat info {};
    // Looks for the exact bytes of the name. A file written under a converted name would not be
    // found here.
    ASSERT_EQ(::stat(output.constData(), &info), 0) << "the output was written under another name";
    QFile written;
    const int fd = ::open(output.constData(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Qt is given an open descriptor, not a name it would have to convert. AutoCloseHandle passes
    // the descriptor to the QFile, which closes it.
    ASSERT_TRUE(written.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QImage image;
    ASSERT_TRUE(image.loadFromData(written.readAll()));
    EXPECT_EQ(image.size(), QSize(400, 200));
    // Only the project and the output are in the folder.
    int entries = 0;
    if (DIR* d = ::opendir(folder.constData())) {
        // Names that begin with a dot are not counted, which also leaves out the entries for the
        // folder itself and its parent.
        while (const dirent* entry = ::readdir(d))
            entries += entry->d_name[0] != '.';
        ::closedir(d);
    }
    EXPECT_EQ(entries, 2);
}
#endif

TEST_F(HeadlessExport, ProjectAndOutputFailuresExitOne)
{
    const QString qbr = project();
    // The first four cases have an unusable project: missing, empty, a format name in the wrong
    // case, and a shape type that is not known. The last has a good project but an output folder
    // that does not exist. The files are written while the array is being built, before the first
    // run.
    struct Case {
        QString project, output;
    } cases[] = {
        {path("missing.qbr"), path("a.png")},
        {write("empty.qbr", {}), path("a.png")},
        {write("wrong.qbr", R"({"meta":{"format":"QBR"},"shapes":[]})"), path("a.png")},
        {write("badshape.qbr",
               R"({"meta":{"format":"qbr"},"shapes":[{"type":7,"x":0,"y":0,"size":1,"color":1}]})"),
         path("a.png")},
        {qbr, path("no/such/folder/a.png")},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runProgram({"--export", c.project, c.output});
        EXPECT_EQ(run.exitCode, 1) << c.project.toStdString();
        EXPECT_FALSE(run.err.trimmed().isEmpty());
        // A failed export must not leave an empty or partial file behind.
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

TEST_F(HeadlessExport, HostileFilesNeitherCrashNorHang)
{
    // Builds a project with the given number of shapes, running through types 0 to 5 and spreading
    // positions and sizes by remainder. Shape 7, for example, gets type 1, x 7, y 7 and size 27.
    const auto markers = [](int count) {
        QByteArray text = R"({"meta":{"format":"qbr"},"shapes":[)";
        for (int i = 0; i < count; ++i) {
            if (i)
                text += ',';
            text += QStringLiteral(R"({"type":%1,"x":%2,"y":%3,"size":%4,"color":4294967295})")
                        .arg(i % 6)
                        .arg(i % 1200)
                        .arg(i % 700)
                        .arg(20 + i % 200)
                        .toUtf8();
        }
        return text + "]}";
    };

    // A tiny file that announces 400 million pixels, about 1.6 GB at 4 bytes each. The export must
    // go on without this background and not try to unpack it.
    const QByteArray bomb = pngClaimingSize(20000, 20000).toBase64();
    const QByteArray truncated =
        testsupport::qtPng(testsupport::solidImage(300, 300, Qt::red)).left(200).toBase64();
    // The brackets balance, so the text is well formed and only its depth of 100,000 levels is out
    // of the ordinary. A parser that recursed without a limit could exhaust the stack.
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');

    // Damaged backgrounds and absurd numbers are tolerated with exit code 0; a document that is
    // too deep or has too many shapes is refused with 1.
    struct Case {
        const char* name;
        QByteArray text;
        int exitCode;
    } cases[] = {
        {"bomb", R"({"meta":{"format":"qbr"},"shapes":[],"project":{"backgroundImageBase64":")" + bomb + "\"}}",
         0},
        {"truncated",
         R"({"meta":{"format":"qbr"},"shapes":[],"project":{"backgroundImageBase64":")" + truncated + "\"}}", 0},
        {"absurd",
         R"({"meta":{"format":"qbr"},"project":{"canvasWidth":1e308,"canvasHeight":-5,"gridSize":1e308},
           "shapes":[{"type":0,"x":1e308,"y":-1e308,"size":1e308,"color":1e308},
                     {"type":4,"x":10,"y":10,"size":-60,"color":-1},
                     {"type":1,"x":10,"y":10,"size":1e9,"color":4294901760}]})",
         0},
        {"deep", R"({"meta":{"format":"qbr"},"shapes":[],"x":)" + deep + "}", 1},
        {"many", markers(2000), 0}, // the most the editor holds
        {"too many", markers(100000), 1},
    };
    for (const auto& c : cases) {
        const QString qbr = write(QString::fromLatin1(c.name) + ".qbr", c.text);
        const QString out = path(QString::fromLatin1(c.name) + ".png");
        const ProgramRun run = runProgram({"--export", qbr, out});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        // None of the accepted projects has a usable canvas size, so all of them come out at 1280
        // x 720.
        if (c.exitCode == 0)
            EXPECT_EQ(QImage(out).size(), QSize(1280, 720)) << c.name;
    }
    // Uses the file the loop wrote for the "too many" case. The message has to give both the count
    // found and the limit.
    EXPECT_TRUE(runProgram({"--export", path("too many.qbr"), path("x.png")})
                    .err.contains("Projeto com 100000 formas: o limite é 2000"));
}

TEST_F(HeadlessExport, OrientationFollowsTheCanvasUnlessForcedAndSizesMatchTheirText)
{
    // A portrait project: 200 x 400, the red disc in its top-left corner.
    const QByteArray text = R"({"meta":{"format":"qbr"},
        "project":{"backgroundColor":4278190335,"canvasWidth":200.0,"canvasHeight":400.0},
        "shapes":[{"type":5,"x":0,"y":0,"size":100,"color":4294901760}]})";
    const QString portraitProject = write("tall.qbr", text);
    const QString landscapeProject = project(); // 400 x 200

    struct Case {
        const char* name;
        QString project;
        QStringList options;
        QSize expected;
    };
    // The width in a size label applies to the longer side: "Tablet (1280w)" turns a 200 x 400
    // project into 640 x 1280, not 1280 x 2560.
    const Case cases[] = {
        {"portrait project stays portrait", portraitProject, {}, {200, 400}},
        {"portrait project forced landscape", portraitProject, {"--landscape"}, {400, 200}},
        {"landscape project stays landscape", landscapeProject, {}, {400, 200}},
        {"landscape project forced portrait", landscapeProject, {"--portrait"}, {200, 400}},
        // The size texts say "1920 x 960 px" and "960 x 1920 px": the file is that.
        {"label in landscape", landscapeProject, {"--size", "Desktop / 1080p (1920w)"}, {1920, 960}},
        {"label in portrait", landscapeProject, {"--size", "Desktop / 1080p (1920w)", "--portrait"}, {960, 1920}},
        {"label on a portrait project", portraitProject, {"--size", "Tablet (1280w)"}, {640, 1280}},
        // 4000 x 1000 at ratio 2, doubled: 16000 x 4000 fitted into 10000 x 2500,
        // not squeezed to 10000 x 4000.
        {"fitted inside the limit",
         landscapeProject,
         {"--canvas", "4000x1000", "--dpr", "2", "--scale", "2"},
         {10000, 2500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = path(QStringLiteral("o.png"));
        // All cases share one output name, so the old picture is removed first; otherwise a run
        // that wrote nothing could pass on the result of the one before.
        QFile::remove(out);
        const ProgramRun run = runProgram(QStringList{"--export", c.project, out} + c.options);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(QImage(out).size(), c.expected);
    }

    // The portrait project forced to landscape is turned clockwise: its
    // top-left disc ends in the top-right corner.
    ASSERT_EQ(runProgram({"--export", portraitProject, path("turned.png"), "--landscape"}).exitCode, 0);
    const QImage turned(path("turned.png"));
    // A clockwise turn takes a point (x, y) of the 200 x 400 picture to (399 - y, x), so the
    // disc's centre near (50, 50) lands near (349, 50). A turn the other way would put the disc at
    // the bottom left.
    EXPECT_EQ(turned.pixel(350, 50), qRgb(255, 0, 0));
    EXPECT_EQ(turned.pixel(50, 50), qRgb(0, 0, 255));
}

TEST_F(HeadlessExport, ReadingIsBoundedAndRefusesWhatIsNoProject)
{
    // Opening a FIFO for reading normally blocks until something opens it for writing, and nothing
    // here does. The program must find out what the file is before it waits on it.
    const QString fifo = path("pipe.qbr");
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    // More than the 64 MiB a project may have: a valid document padded with spaces.
    QFile padded(path("padded.qbr"));
    ASSERT_TRUE(padded.open(QIODevice::WriteOnly));
    padded.write(R"({"meta":{"format":"qbr"},"shapes":[])");
    const QByteArray spaces(1024 * 1024, ' ');
    // 65 MiB of spaces inside the object, before the closing brace. JSON allows blanks there, so
    // size is the only reason to refuse the file.
    for (int i = 0; i < 65; ++i)
        padded.write(spaces);
    padded.write("}");
    padded.close();
    // Complete and valid up to the NUL byte, with rubbish after it. Code that treats the content
    // as a C string would stop at the NUL and accept it.
    const QString nul = write("nul.qbr", QByteArray(R"({"meta":{"format":"qbr"},"shapes":[]})") + '\0' + "{{{");

    struct Case {
        const char* name;
        QString project;
        const char* errorPart;
    };
    const Case cases[] = {
        {"endless device", QStringLiteral("/dev/zero"), "não é um arquivo comum"},
        {"fifo", fifo, "não é um arquivo comum"},
        {"padded past the limit", path("padded.qbr"), "grande demais"},
        {"NUL inside", nul, "inválido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The shorter limit of 20 seconds turns an endless read into exit code -1, which fails the
        // check below.
        const ProgramRun run = runProgram({"--export", c.project, path("out.png")}, 20000);
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.errorPart))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path("out.png")));
    }
}

TEST_F(HeadlessExport, OutputMustBeARegularFileOrALinkToOne)
{
    const QString qbr = project();
    // Opening a FIFO for writing also blocks while nobody reads from it, so the output has to be
    // examined before it is opened.
    const QString fifo = path("out-fifo.png");
    ASSERT_EQ(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
    const QString fifoLink = path("link-to-fifo.png");
    ASSERT_TRUE(QFile::link(fifo, fifoLink));
    const QString folder = path("folder.png");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString deviceLink = path("null.png");
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), deviceLink));
    // The two links show that the check must look at what a link leads to, not at the link.
    for (const QString& output : {deviceLink, fifo, fifoLink, folder}) {
        SCOPED_TRACE(output.toStdString());
        const ProgramRun run = runProgram({"--export", qbr, output}, 20000);
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(QStringLiteral("não é um arquivo comum"))) << run.err.toStdString();
    }
    // Nothing replaced the FIFO.
    EXPECT_TRUE(QFileInfo::exists(fifo));
    // An export that wrote to a temporary file and renamed it over the output would have left a
    // regular file here.
    EXPECT_FALSE(QFileInfo(fifo).isFile());

    // A link to a regular file is written through: the link stays.
    const QString target = write("target.png", "old");
    const QString link = path("link.png");
    ASSERT_TRUE(QFile::link(target, link));
    const ProgramRun run = runProgram({"--export", qbr, link});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Renaming a finished file onto the link's own name would have replaced the link; the new
    // content has to end up at its target.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QImage(target).size(), QSize(400, 200));
}

TEST_F(HeadlessExport, FullDiskSaysSo)
{
    // A 16 KiB file system of our own, in a private mount namespace.
    if (QStandardPaths::findExecutable(QStringLiteral("unshare")).isEmpty())
        GTEST_SKIP() << "unshare is not installed";
    const QString mount = path("full");
    ASSERT_TRUE(QDir().mkpath(mount));
    // Exit code 77 is kept for a failed mount, so it cannot be confused with the program's own 0,
    // 1 or 2. The program runs last, which makes its exit code that of the script.
    const QString script = QStringLiteral("mount -t tmpfs -o size=16k tmpfs '%1' || exit 77; "
                                          "'%2' --export '%3' '%1/out.png' --size 'TV 4K (3840w)'")
                               .arg(mount, testsupport::programPath(), project());
    QProcess process;
    // Mapping the user to root inside a new user namespace is what allows the mount without real
    // privileges. The mount belongs to the private namespace and goes away with its last process,
    // so nothing has to be unmounted.
    process.start(QStringLiteral("unshare"), {"--user", "--map-root-user", "--mount", "sh", "-c", script});
    ASSERT_TRUE(process.waitForFinished(60000));
    if (process.exitCode() == 77 || process.exitStatus() != QProcess::NormalExit)
        GTEST_SKIP() << "cannot mount a private file system here";
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 1) << err.toStdString();
    // The system's own reason has to reach the user, not just a general failure.
    EXPECT_TRUE(err.contains(QStringLiteral("No space left on device"))) << err.toStdString();
}

TEST_F(HeadlessExport, KilledAtAnyMomentTheOutputIsTheOldFileOrWhole)
{
    // A 7680 x 4320 export, killed (SIGKILL) at moments spread over the time
    // it takes: the output is always absent (or the file it replaces) or a
    // whole, valid picture, and no stray file is left beside it.
    const QString qbr = write(QStringLiteral("scene.qbr"), R"({
  "meta": {"format": "qbr", "version": 2},
  "project": {"backgroundColor": 4278235456, "canvasWidth": 1600.0, "canvasHeight": 900.0},
  "shapes": [
    {"type": 0, "x": 100, "y": 100, "size": 120, "color": 4294967295},
    {"type": 4, "x": 700, "y": 400, "size": 90, "color": 4278190080},
    {"type": 2, "x": 1300, "y": 700, "size": 150, "color": 4294902015}
  ]
})");
    const QStringList args{"--export", qbr, path("big.png"), "--size", "TV 4K (3840w)", "--scale", "2"};
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(runProgram(args).exitCode, 0);
    // One undisturbed run gives the time scale for the kills. The minimum of 50 ms keeps the
    // delays spread out even when the export is very quick.
    const qint64 whole = std::max<qint64>(clock.elapsed(), 50);
    // Leaves the folder with only the project in it, so the first attempt starts without an
    // output.
    ASSERT_TRUE(QFile::remove(path("big.png")));
    const QByteArray old = testsupport::qtPng(testsupport::solidImage(10, 10, Qt::yellow));

    // The fixed seed gives the same series of random numbers on every run; the delays still scale
    // with the measured time.
    QRandomGenerator random(16);
    for (int attempt = 0; attempt < 10; ++attempt) {
        // Every second attempt starts with an older picture in place, so that replacing a file is
        // tested as well as creating one.
        const bool replacing = attempt % 2 == 1;
        if (replacing)
            write(QStringLiteral("big.png"), old);
        // Reaches up to a tenth beyond the measured time: with 1000 ms the delay lies between 0
        // and 1099. Some kills may therefore come after the export has finished.
        const int delay = int(random.bounded(qint64(whole * 11 / 10)));
        SCOPED_TRACE(testing::Message() << "killed after " << delay << " of " << whole << " ms");
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(env);
        process.start(testsupport::programPath(), args);
        // The delay is to count from a running process, not from the request to start one.
        ASSERT_TRUE(process.waitForStarted());
        QThread::msleep(static_cast<unsigned long>(delay));
        process.kill();
        process.waitForFinished();

        if (QFile::exists(path("big.png"))) {
            QFile file(path("big.png"));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // Unchanged old bytes mean the kill came before the replacement, which is allowed.
            // Anything else has to be the complete new picture.
            if (bytes != old) {
                QImage image;
                QBuffer buffer;
                buffer.setData(bytes);
                QImageReader reader(&buffer, "png");
                EXPECT_TRUE(reader.read(&image)) << reader.errorString().toStdString();
                // 3840 wide at 16:9 is 3840 x 2160, doubled by the scale of 2.
                EXPECT_EQ(image.size(), QSize(7680, 4320));
                // The closing chunk's name and its checksum. A file cut off anywhere before its
                // end would lack them, even if a lenient reader still produced an image.
                EXPECT_TRUE(bytes.endsWith(QByteArray("IEND\xAE\x42\x60\x82", 8)));
            }
            // Cleared away so that the listing below should show the project alone, and so that
            // the next attempt starts from a known state.
            QFile::remove(path("big.png"));
        }
        // Hidden and system entries are included, because temporary files often have names that
        // start with a dot.
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left, QStringList{QStringLiteral("scene.qbr")});
    }
}

TEST_F(HeadlessExport, PageChoiceForPdf)
{
    const QString qbr = project();
    // A null page leaves the option out and must give the same result as "image", one point per
    // pixel. The other boxes are paper sizes in points: A4 is 210 mm x 72 / 25.4 = 595.2756 wide,
    // and letter is 8.5 x 72 = 612. Landscape swaps the two sides.
    struct Case {
        const char* page;
        const char* orientation;
        const char* mediaBox;
    } cases[] = {
        {nullptr, "--landscape", "/MediaBox [0 0 400 200]"},
        {"image", "--landscape", "/MediaBox [0 0 400 200]"},
        {"a4", "--landscape", "/MediaBox [0 0 841.8898 595.2756]"},
        {"a4", "--portrait", "/MediaBox [0 0 595.2756 841.8898]"},
        {"letter", "--landscape", "/MediaBox [0 0 792 612]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mediaBox);
        QStringList args{"--export", qbr, path("page.pdf"), QString::fromLatin1(c.orientation)};
        if (c.page)
            args << QStringLiteral("--page") << QString::fromLatin1(c.page);
        const ProgramRun run = runProgram(args);
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QFile file(path("page.pdf"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        // Searches the raw bytes, which works as long as the page dictionary is written
        // uncompressed and with just this spacing and number format.
        EXPECT_TRUE(file.readAll().contains(c.mediaBox));
    }
    // An unknown page name and a missing value both count as argument errors.
    for (const QStringList& bad : {QStringList{"--page", "a3"}, QStringList{"--page"}}) {
        const ProgramRun run = runProgram(QStringList{"--export", qbr, path("page.pdf")} + bad);
        EXPECT_EQ(run.exitCode, 2);
    }
    // The page option is refused for a picture, not silently ignored.
    const ProgramRun png = runProgram({"--export", qbr, path("page.png"), "--page", "a4"});
    EXPECT_EQ(png.exitCode, 2);
    EXPECT_TRUE(png.err.contains(QStringLiteral("--page só vale para saída .pdf"))) << png.err.toStdString();
}

TEST_F(HeadlessExport, UnusableBackgroundIsReportedAndTranslucencyIsLaidOverBlack)
{
    // The Base64 itself is valid; it is the PNG inside that breaks off after 200 bytes.
    const QByteArray truncated =
        testsupport::qtPng(testsupport::solidImage(300, 300, Qt::red)).left(200).toBase64();
    const QByteArray good = testsupport::qtPng(testsupport::solidImage(40, 20, QColor(0, 200, 0))).toBase64();
    struct Case {
        const char* name;
        QByteArray extra;
        bool warned;
    };
    const Case cases[] = {
        {"truncated image", R"(, "backgroundImageBase64": ")" + truncated + "\"", true},
        {"not Base64", R"(, "backgroundImageBase64": "***")", true},
        {"usable image", R"(, "backgroundImageBase64": ")" + good + "\"", false},
        {"no image", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramRun run = runProgram({"--export", project(QString::fromLatin1(c.extra)), path("bg.png")});
        // A background that cannot be used costs only a warning: the export still succeeds. The
        // usable image and the missing one must not cause that warning.
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.err.contains(QStringLiteral("imagem de fundo")), c.warned) << run.err.toStdString();
    }

    // Half-transparent red is an opaque dark red in JPEG and PNG alike.
    const QString translucent = project(QStringLiteral(R"(, "backgroundColor": 2164195328)"));
    ASSERT_EQ(runProgram({"--export", translucent, path("t.jpg")}).exitCode, 0);
    const QRgb jpeg = QImage(path("t.jpg")).pixel(300, 150);
    // Over black, red becomes 255 x 128 / 255 = 128. JPEG is lossy, so a difference of up to 4 is
    // accepted. The point (300, 150) lies well away from the disc.
    EXPECT_NEAR(qRed(jpeg), 128, 4);
    EXPECT_NEAR(qGreen(jpeg), 0, 4);
    EXPECT_NEAR(qBlue(jpeg), 0, 4);
    ASSERT_EQ(runProgram({"--export", translucent, path("t.png")}).exitCode, 0);
    // PNG is lossless, so the colour must match exactly, and the leading FF shows that the result
    // is fully opaque.
    EXPECT_EQ(QImage(path("t.png")).pixel(300, 150), 0xFF800000u);
}
