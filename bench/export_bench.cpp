// The export as the program runs it, whole process: `Quellbrix --export`
// against rsvg-convert (librsvg) drawing an SVG of the same scene (written
// here from the project's own marker geometry) to a PNG of the same size,
// both measured in the same run, alternating, with their wall time, peak
// memory (max RSS of the process) and file size. Also the peak memory of an
// export whose background is a large PNG.
#include "support/export_scene.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ProcessRun {
    bool ok = false;
    double seconds = 0;
    double maxRssMiB = 0;
};

// Runs the program to its end without a shell; its wall time and peak memory.
// posix_spawn starts it without copying this process's memory map first (as
// fork would), so the time is the program's own.
ProcessRun runProcess(const QString& program, const QStringList& arguments)
{
    std::vector<QByteArray> storage{QFile::encodeName(program)};
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& item : storage)
        argv.push_back(item.data());
    argv.push_back(nullptr);

    ProcessRun run;
    // The program's own messages are not part of the measurement.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return run;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.maxRssMiB = usage.ru_maxrss / 1024.0; // kilobytes on Linux
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct Case {
    const char* label;
    int markers;
    int photoWidth; // 0: flat backdrop
    int photoHeight;
    double canvasScale; // of the project's canvas (same picture)
    QStringList options;
    QSize output;
};

const Case kCases[] = {
    {"PNG 7680x4320, 60 markers, flat", 60, 0, 0, 1.0, {"--size", "TV 4K (3840w)", "--scale", "2"}, {7680, 4320}},
    {"PNG 10000x5626, 60 markers, flat", 60, 0, 0, 3.125, {"--scale", "2"}, {10000, 5626}},
    {"PNG 1920x1080, 60 markers, flat", 60, 0, 0, 1.0, {"--size", "Desktop / 1080p (1920w)"}, {1920, 1080}},
    {"PNG 7680x4320, 60 markers, photo 1920x1080",
     60,
     1920,
     1080,
     1.0,
     {"--size", "TV 4K (3840w)", "--scale", "2"},
     {7680, 4320}},
};

// The program measured: this build's, or another one named by QB_BENCH_PROGRAM
// (to measure two builds with the same inputs).
QString programPath()
{
    return qEnvironmentVariable("QB_BENCH_PROGRAM", QStringLiteral(QB_PROGRAM_PATH));
}

void compareWithRsvg(benchmark::State& state, const Case& c)
{
    const QString program = programPath();
    const QString rsvg = QStandardPaths::findExecutable(QStringLiteral("rsvg-convert"));
    if (rsvg.isEmpty()) {
        state.SkipWithError("rsvg-convert is missing (install librsvg2-bin)");
        return;
    }
    QTemporaryDir dir;
    const Scene scene = benchExportScene(c.markers, c.photoWidth, c.photoHeight);
    const QString project = dir.filePath(QStringLiteral("scene.qbr"));
    const QString svg = dir.filePath(QStringLiteral("scene.svg"));
    if (!writeFile(project, benchProjectBytes(scene, c.canvasScale)) || !writeFile(svg, benchSceneSvg(scene))) {
        state.SkipWithError("cannot write the inputs");
        return;
    }
    const QString ours = dir.filePath(QStringLiteral("ours.png"));
    const QString theirs = dir.filePath(QStringLiteral("rsvg.png"));
    const QStringList ourArguments = QStringList{QStringLiteral("--export"), project, ours} + c.options;
    const QStringList rsvgArguments{QStringLiteral("-w"),
                                    QString::number(c.output.width()),
                                    QStringLiteral("-h"),
                                    QString::number(c.output.height()),
                                    QStringLiteral("-o"),
                                    theirs,
                                    svg};

    std::vector<double> ourTimes, rsvgTimes, ourRss, rsvgRss;
    for (auto _ : state) {
        const ProcessRun a = runProcess(program, ourArguments);
        const ProcessRun b = runProcess(rsvg, rsvgArguments);
        if (!a.ok || !b.ok) {
            state.SkipWithError(!a.ok ? "Quellbrix --export failed" : "rsvg-convert failed");
            return;
        }
        state.SetIterationTime(a.seconds);
        ourTimes.push_back(a.seconds);
        rsvgTimes.push_back(b.seconds);
        ourRss.push_back(a.maxRssMiB);
        rsvgRss.push_back(b.maxRssMiB);
    }
    if (QImageReader(ours).size() != c.output || QImageReader(theirs).size() != c.output) {
        state.SkipWithError("an output does not have the expected size");
        return;
    }
    state.counters["ours_ms"] = median(ourTimes) * 1000;
    state.counters["rsvg_ms"] = median(rsvgTimes) * 1000;
    state.counters["time_ratio"] = median(ourTimes) / median(rsvgTimes);
    state.counters["ours_maxrss_MiB"] = *std::max_element(ourRss.begin(), ourRss.end());
    state.counters["rsvg_maxrss_MiB"] = *std::max_element(rsvgRss.begin(), rsvgRss.end());
    state.counters["ours_bytes"] = static_cast<double>(QFileInfo(ours).size());
    state.counters["rsvg_bytes"] = static_cast<double>(QFileInfo(theirs).size());
}

// An 8000 x 8000 PNG as the background (250 MB once decoded whole; in flat
// blocks, so that the project stays within its 64 MiB), exported at the default
// size and at TV 4K x2: the peak memory of the whole process.
void largeBackgroundPeakMemory(benchmark::State& state, QStringList options)
{
    QTemporaryDir dir;
    QImage photo(8000, 8000, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x)
            row[x] = qRgb((x / 32) & 0xFF, (y / 32) & 0xFF, ((x / 32) * (y / 32)) & 0xFF);
    }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        writer.write(photo);
    }
    photo = QImage();
    Scene scene = benchExportScene(60);
    scene.backgroundImageBytes = png;
    const QString project = dir.filePath(QStringLiteral("scene.qbr"));
    if (!writeFile(project, benchProjectBytes(scene))) {
        state.SkipWithError("cannot write the project");
        return;
    }
    const QString out = dir.filePath(QStringLiteral("out.png"));
    std::vector<double> times, rss;
    for (auto _ : state) {
        const ProcessRun run =
            runProcess(programPath(), QStringList{QStringLiteral("--export"), project, out} + options);
        if (!run.ok) {
            QProcess again;
            again.start(programPath(), QStringList{QStringLiteral("--export"), project, out} + options);
            again.waitForFinished(600000);
            static QByteArray why;
            why = "Quellbrix --export failed: " + again.readAllStandardError().trimmed();
            state.SkipWithError(why.constData());
            return;
        }
        state.SetIterationTime(run.seconds);
        times.push_back(run.seconds);
        rss.push_back(run.maxRssMiB);
    }
    state.counters["ours_ms"] = median(times) * 1000;
    state.counters["ours_maxrss_MiB"] = *std::max_element(rss.begin(), rss.end());
    state.counters["background_png_MiB"] = png.size() / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark(c.label, compareWithRsvg, c)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RegisterBenchmark("Background PNG 8000x8000, default size", largeBackgroundPeakMemory,
                                 QStringList())
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::RegisterBenchmark("Background PNG 8000x8000, 7680x4320", largeBackgroundPeakMemory,
                                 QStringList{QStringLiteral("--size"), QStringLiteral("TV 4K (3840w)"),
                                             QStringLiteral("--scale"), QStringLiteral("2")})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
