#include "models/json_helpers.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <zlib.h>

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString err;
    QString out;
};

ProgramRun runProgram(const QStringList& args, int timeoutMs = 120000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    process.setProcessEnvironment(env);
    process.start(testsupport::programPath(), args);
    ProgramRun run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        run.err = QStringLiteral("timed out");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    return run;
}

class HeadlessExport : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString path(const QString& name) const { return dir.filePath(name); }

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

QByteArray pngClaimingSize(quint32 width, quint32 height)
{
    QByteArray png = testsupport::qtPng(testsupport::solidImage(1, 1, Qt::red, QImage::Format_RGB32));
    // IHDR data starts at offset 16: width, height (big endian); CRC after 13 bytes.
    auto put32 = [&](int offset, quint32 v) {
        png[offset] = char(v >> 24);
        png[offset + 1] = char(v >> 16);
        png[offset + 2] = char(v >> 8);
        png[offset + 3] = char(v);
    };
    put32(16, width);
    put32(20, height);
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
    EXPECT_EQ(image.pixel(350, 50), qRgb(0, 0, 255));

    const ProgramRun jpg =
        runProgram({"--export", qbr, path("out.JPEG"), "--size", "Desktop / 1080p (1920w)", "--quality", "50"});
    ASSERT_EQ(jpg.exitCode, 0) << jpg.err.toStdString();
    QFile jpegFile(path("out.JPEG"));
    ASSERT_TRUE(jpegFile.open(QIODevice::ReadOnly));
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
    const QStringList options = {"--portrait", "--scale", "0.7", "--size", "Mobile HD (720w)"};
    ASSERT_EQ(runProgram(QStringList{"--export", qbr, path("same.png")} + options).exitCode, 0);
    ASSERT_EQ(runProgram(QStringList{"--export", qbr, path("same.pdf")} + options).exitCode, 0);
    QProcess extract;
    extract.start(QStringLiteral("pdfimages"), {"-png", path("same.pdf"), path("extracted")});
    ASSERT_TRUE(extract.waitForFinished(60000));
    ASSERT_EQ(extract.exitCode(), 0);
    const QImage fromPdf = QImage(path("extracted-000.png")).convertToFormat(QImage::Format_RGB32);
    const QImage fromPng = QImage(path("same.png")).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(fromPng.isNull());
    EXPECT_EQ(fromPng.size(), QSize(504, 1008));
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
    };
    for (const QStringList& args : bad) {
        const ProgramRun run = runProgram(args);
        EXPECT_EQ(run.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains("Quellbrix --export")) << args.join(' ').toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("o.png")));
}

TEST_F(HeadlessExport, ProjectAndOutputFailuresExitOne)
{
    const QString qbr = project();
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
        EXPECT_FALSE(QFile::exists(c.output));
    }
}

TEST_F(HeadlessExport, HostileFilesNeitherCrashNorHang)
{
    QByteArray many = R"({"meta":{"format":"qbr"},"shapes":[)";
    for (int i = 0; i < 100000; ++i) {
        if (i)
            many += ',';
        many += QStringLiteral(R"({"type":%1,"x":%2,"y":%3,"size":%4,"color":4294967295})")
                    .arg(i % 6)
                    .arg(i % 1200)
                    .arg(i % 700)
                    .arg(20 + i % 200)
                    .toUtf8();
    }
    many += "]}";

    const QByteArray bomb = pngClaimingSize(20000, 20000).toBase64();
    const QByteArray truncated =
        testsupport::qtPng(testsupport::solidImage(300, 300, Qt::red)).left(200).toBase64();
    const QByteArray deep = QByteArray(100000, '[') + QByteArray(100000, ']');

    struct Case {
        const char* name;
        QByteArray text;
        int exitCode;
    } cases[] = {
        {"bomb", R"({"meta":{"format":"qbr"},"shapes":[],"project":{"backgroundImageBase64":")" + bomb + "\"}}",
         0},
        {"truncated",
         R"({"meta":{"format":"qbr"},"shapes":[],"project":{"backgroundImageBase64":")" + truncated + "\"}}", 0},
        {"absurd", R"({"meta":{"format":"qbr"},"project":{"canvasWidth":1e308,"canvasHeight":-5,"gridSize":1e308},
           "shapes":[{"type":0,"x":1e308,"y":-1e308,"size":1e308,"color":1e308},
                     {"type":4,"x":10,"y":10,"size":-60,"color":-1},
                     {"type":1,"x":10,"y":10,"size":1e9,"color":4294901760}]})",
         0},
        {"deep", R"({"meta":{"format":"qbr"},"shapes":[],"x":)" + deep + "}", 1},
        {"many", many, 0},
    };
    for (const auto& c : cases) {
        const QString qbr = write(QString::fromLatin1(c.name) + ".qbr", c.text);
        const QString out = path(QString::fromLatin1(c.name) + ".png");
        const ProgramRun run = runProgram({"--export", qbr, out});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        if (c.exitCode == 0)
            EXPECT_EQ(QImage(out).size(), QSize(1280, 720)) << c.name;
    }
}
