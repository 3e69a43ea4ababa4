// Times the export encoder against libvips doing the same resize and save,
// both measured in the same run; the ratios are reported as counters. Also
// times the export service's direct rendering at the output size against the
// render-then-resize path it replaced (canvas-size raster, PNG, decode, turn,
// resize, encode).
#include "painters/scene_export_renderer.h"
#include "services/export_service.h"
#include "services/image_export_encoder.h"
#include "services/image_resampler.h"
#include "services/png_encoder.h"
#include "support/export_scene.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

// Each case is given both to encodeImage and to the vips command, so a value here changes both
// sides of the comparison.
struct ExportCase {
    const char* label;
    // Goes to exportTargetSize and into the EncodeRequest alike, so the size checked after the
    // loop and the size the encoder works out start from the same number.
    std::optional<int> presetValue;
    double scale;
    const char* format; // "png" or "jpeg"
    // The encoder's request takes it in both formats, while runVips adds it to the command just
    // for JPEG.
    int quality;
};

const ExportCase kCases[] = {
    {"TV 4K (3840w) x2.0 PNG", 3840, 2.0, "png", 90},
    {"Desktop / 1080p (1920w) JPEG q90", 1920, 1.0, "jpeg", 90},
};

// Sorts its own copy, so the caller's samples keep their order. With an even count it takes the
// upper of the two middle values: {1, 2, 3, 4} gives 3. The five iterations set in main give index
// 2, the third smallest, so one slow run does not shift the result much. No samples give 0.0.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Built on the first call and kept for the rest of the process, so the returned reference stays
// valid. The first call comes from a running benchmark, after main has created the
// QGuiApplication, and outside the timed part.
const QByteArray& sourcePng()
{
    static const QByteArray bytes = exportScenePng();
    return bytes;
}

// Runs `vips resize` on the source with the kernel our encoder uses for the
// target size and saves with vips's default settings (JPEG at Q=90). Returns
// the wall time in seconds, or a negative value when vips failed.
double runVips(const QString& source, const QString& output, double factor, bool bilinear, int quality, bool jpeg)
{
    // vips reads save options from brackets after the file name: "out.jpg[Q=90]" writes out.jpg at
    // quality 90. The file on disk therefore still has the plain name that the caller measures
    // afterwards.
    const QString target = jpeg ? output + QStringLiteral("[Q=%1]").arg(quality) : output;
    // Seventeen significant digits carry a double over as text without loss; the six digits
    // QString::number uses by default could shift the factor enough to change the rounded output
    // size.
    const QStringList arguments{QStringLiteral("resize"),
                                source,
                                target,
                                QString::number(factor, 'g', 17),
                                QStringLiteral("--kernel"),
                                bilinear ? QStringLiteral("linear") : QStringLiteral("cubic")};
    QProcess vips;
    // The clock starts before the process does, so start-up, reading and decoding the source,
    // resizing and saving all count towards the vips time.
    const auto start = std::chrono::steady_clock::now();
    vips.start(QStringLiteral("vips"), arguments);
    // waitForFinished also returns false when the program could not be started or is still running
    // after ten minutes. The exit status catches a crash, the exit code an error vips reported
    // itself.
    if (!vips.waitForFinished(600000) || vips.exitStatus() != QProcess::NormalExit || vips.exitCode() != 0)
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration encodes once with encodeImage and once with vips. The time given to the library
// is the encoder's alone; the vips times reach the output through the counters. This relies on the
// benchmark being registered with UseManualTime.
void exportBenchmark(benchmark::State& state, const ExportCase& exportCase)
{
    const QByteArray& source = sourcePng();
    const QImage decoded = QImage::fromData(source);
    const auto target = exportTargetSize(decoded.size(), exportCase.presetValue, exportCase.scale, true);
    const bool jpeg = QByteArray(exportCase.format) != "png";
    // Picks the kernel passed to vips and has to follow the encoder's own rule, or the two would
    // do different work. One side reaching 3000 is enough: 7680 x 4320 takes linear, 1920 x 1080
    // takes cubic.
    const bool bilinear = target->width() >= 3000 || target->height() >= 3000;

    EncodeRequest request;
    request.bytes = source;
    request.format = QString::fromLatin1(exportCase.format);
    request.presetValue = exportCase.presetValue;
    request.scale = exportCase.scale;
    request.jpegQuality = exportCase.quality;
    request.landscape = true;

    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("source.png"));
    QFile file(sourcePath);
    // Comparing the written count with the source size also catches a short write.
    if (!file.open(QIODevice::WriteOnly) || file.write(source) != source.size()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    // Closing flushes Qt's buffer; vips is another process and would otherwise find an incomplete
    // file.
    file.close();
    const QString outputPath = dir.filePath(jpeg ? QStringLiteral("out.jpg") : QStringLiteral("out.png"));
    // Taken from the width alone, and vips applies it to both axes. Its height follows from its
    // own rounding, which is why vips_w and vips_h are reported.
    const double factor = static_cast<double>(target->width()) / decoded.width();

    // Ours and vips alternate, so that load from other processes falls on both.
    std::vector<double> ours;
    std::vector<double> vips;
    qsizetype ourBytes = 0;
    QSize ourSize;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray encoded = encodeImage(request);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(encoded.constData());
        // Set before vips runs, so neither the vips time nor the decoding below enters the
        // reported time.
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        ourBytes = encoded.size();
        // Decodes the output once, after the clock has stopped. If no output can be decoded the
        // size stays empty and the check after the loop fails.
        if (ourSize.isEmpty())
            ourSize = QImage::fromData(encoded).size();

        const double vipsSeconds = runVips(sourcePath, outputPath, factor, bilinear, exportCase.quality, jpeg);
        if (vipsSeconds < 0) {
            state.SkipWithError("vips is missing or failed (install libvips-tools)");
            return;
        }
        vips.push_back(vipsSeconds);
    }
    // A ratio between images of different sizes would mean nothing, so no counters are set in that
    // case.
    if (ourSize != *target) {
        state.SkipWithError("the encoder did not produce the target size");
        return;
    }
    // Every iteration overwrites the same output file, so this is the size from the last run, as
    // ourBytes is.
    const qint64 vipsBytes = QFileInfo(outputPath).size();
    const QSize vipsSize = QImage(outputPath).size();

    const double ourMedian = median(ours);
    const double vipsMedian = median(vips);
    state.counters["ours_ms"] = ourMedian * 1000.0;
    state.counters["vips_ms"] = vipsMedian * 1000.0;
    // Below 1 means our encoder was faster: medians of 50 ms and 100 ms give 0.5. size_ratio reads
    // the same way for file size.
    state.counters["time_ratio"] = ourMedian / vipsMedian;
    state.counters["ours_bytes"] = static_cast<double>(ourBytes);
    state.counters["vips_bytes"] = static_cast<double>(vipsBytes);
    state.counters["size_ratio"] = static_cast<double>(ourBytes) / static_cast<double>(vipsBytes);
    state.counters["out_w"] = target->width();
    state.counters["out_h"] = target->height();
    state.counters["vips_w"] = vipsSize.width();
    state.counters["vips_h"] = vipsSize.height();
}

// The PNG encoders alone on the same 7680 x 4320 raster: ours from memory,
// vips saving its own resize result from its native format (memory-mapped).
void pngSaveBenchmark(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString sourcePath = dir.filePath(QStringLiteral("source.png"));
    const QString rasterPath = dir.filePath(QStringLiteral("raster.v"));
    const QString outputPath = dir.filePath(QStringLiteral("out.png"));
    QFile file(sourcePath);
    if (!file.open(QIODevice::WriteOnly) || file.write(sourcePng()) != sourcePng().size()) {
        state.SkipWithError("cannot write the source file");
        return;
    }
    file.close();
    const QImage decoded = QImage::fromData(sourcePng());
    // Resampled before the loop, so that just encodePng is timed. The vips raster below is scaled
    // by width alone; a 1600 x 900 source gives a factor of 4.8 and so the same 4320 rows.
    const QImage raster = resampleImage(decoded, 7680, 4320, ResampleFilter::bilinear);
    QProcess prepare;
    prepare.start(QStringLiteral("vips"), {QStringLiteral("resize"), sourcePath, rasterPath,
                                           QString::number(7680.0 / decoded.width(), 'g', 17),
                                           QStringLiteral("--kernel"), QStringLiteral("linear")});
    if (!prepare.waitForFinished(600000) || prepare.exitCode() != 0) {
        state.SkipWithError("vips is missing or failed (install libvips-tools)");
        return;
    }

    std::vector<double> ours;
    std::vector<double> vips;
    qsizetype ourBytes = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const QByteArray png = encodePng(raster);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(png.constData());
        state.SetIterationTime(seconds);
        ours.push_back(seconds);
        ourBytes = png.size();

        QProcess save;
        // This time includes starting the vips process, which the in-memory encoder does not have
        // to do.
        const auto vipsStart = std::chrono::steady_clock::now();
        // The copy leaves the pixels as they are; the .png suffix of the output makes vips encode
        // them as PNG.
        save.start(QStringLiteral("vips"), {QStringLiteral("copy"), rasterPath, outputPath});
        if (!save.waitForFinished(600000) || save.exitCode() != 0) {
            state.SkipWithError("vips copy failed");
            return;
        }
        vips.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - vipsStart).count());
    }
    const qint64 vipsBytes = QFileInfo(outputPath).size();
    state.counters["ours_ms"] = median(ours) * 1000.0;
    state.counters["vips_ms"] = median(vips) * 1000.0;
    state.counters["time_ratio"] = median(ours) / median(vips);
    state.counters["ours_bytes"] = static_cast<double>(ourBytes);
    state.counters["vips_bytes"] = static_cast<double>(vipsBytes);
    state.counters["size_ratio"] = static_cast<double>(ourBytes) / static_cast<double>(vipsBytes);
}

// A 1600 x 900 editor scene: twenty markers of every kind on chroma green,
// optionally over a photo-like background image of 1920 x 1080.
Scene benchScene(bool withBackground)
{
    Scene scene;
    scene.backgroundColor = 0xFF00B140u;
    const uint32_t colors[] = {0xFFFFFFFFu, 0xFF000000u, 0xFFFF00FFu, 0xFFFFC800u};
    for (int i = 0; i < 20; ++i) {
        ShapeItem shape;
        // The remainder wraps the index back to the first kind, so the cast stays below
        // kShapeTypeCount.
        shape.type = static_cast<ShapeType>(i % kShapeTypeCount);
        shape.size = 40 + (i * 37) % 90;
        // Five columns by four rows, shifted a little so the markers do not line up. Marker 7 is
        // in column 2, row 1: x = 60 + 600 + 21 = 681, y = 60 + 200 + 3 = 263. No random numbers
        // are used, so every run draws the same scene.
        shape.position = QPointF(60 + (i % 5) * 300 + (i * 53) % 70, 60 + (i / 5) * 200 + (i * 29) % 50);
        shape.color = colors[i % 4];
        scene.shapes.push_back(shape);
    }
    if (withBackground) {
        // Three gradients that wrap at 256, the same on every run. At x = 700, y = 500 the red is
        // 200, the green 384 & 0xFF = 128 and the blue 233.
        QImage photo(1920, 1080, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb((x / 7 + y / 5) & 0xFF, (x * y / 911) & 0xFF, (x / 3) & 0xFF));
        scene.backgroundImageBytes = encodePng(photo);
    }
    return scene;
}

struct DirectCase {
    const char* label;
    ExportSize size;
    double scale;
    ExportFormat format;
    bool withBackground;
};

const DirectCase kDirectCases[] = {
    {"Direct vs render-then-resize: TV 4K x2.0 PNG", ExportSize::tv4k, 2.0, ExportFormat::png, false},
    {"Direct vs render-then-resize: TV 4K x2.0 PNG, background image", ExportSize::tv4k, 2.0, ExportFormat::png,
     true},
    {"Direct vs render-then-resize: Desktop 1080p JPEG q90", ExportSize::desktop, 1.0, ExportFormat::jpeg, false},
};

// The export as it was: the canvas-size rendering encoded as the preview PNG,
// then decoded, turned, resized and encoded by the encoder.
QByteArray renderThenResize(const Scene& scene, const ExportCanvas& canvas, const ExportOptions& options)
{
    const auto rendered = renderSceneForExport(scene, canvas);
    // The empty result is the failure signal that directBenchmark tests for.
    if (!rendered)
        return {};
    EncodeRequest request;
    // This intermediate PNG, and its decoding inside encodeImage, are part of the time measured
    // for this path.
    request.bytes = encodePng(*rendered);
    request.format = options.format == ExportFormat::png ? QStringLiteral("png") : QStringLiteral("jpeg");
    request.presetValue = export_service::sizeTargetWidth(options.size);
    request.scale = options.scale;
    request.jpegQuality = options.jpegQuality;
    request.landscape = options.landscape;
    return encodeImage(request);
}

// Runs both paths on the same scene, canvas and options in each iteration. The direct path's time
// is the one reported; the other shows up in the counters.
void directBenchmark(benchmark::State& state, const DirectCase& directCase)
{
    const Scene scene = benchScene(directCase.withBackground);
    ExportCanvas canvas;
    // The marker positions in benchScene are laid out for this size.
    canvas.canvasSize = QSizeF(1600, 900);
    canvas.windowSize = canvas.canvasSize;
    canvas.referenceSize = canvas.canvasSize;
    // The JPEG quality and orientation keep the defaults of ExportOptions. renderThenResize reads
    // them from this same object, so a changed default reaches both paths.
    ExportOptions options;
    options.size = directCase.size;
    options.scale = directCase.scale;
    options.format = directCase.format;

    std::vector<double> direct;
    std::vector<double> resized;
    qsizetype directBytes = 0;
    qsizetype resizedBytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        const Result<ExportedFile> file = export_service::exportScene(scene, canvas, options);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (!file) {
            state.SkipWithError(file.error().toStdString().c_str());
            return;
        }
        benchmark::DoNotOptimize(file->bytes.constData());
        state.SetIterationTime(seconds);
        direct.push_back(seconds);
        directBytes = file->bytes.size();

        start = std::chrono::steady_clock::now();
        const QByteArray old = renderThenResize(scene, canvas, options);
        // Recorded before the result is checked, but a failure returns before the counters are
        // set, so a failed run's time is not reported.
        resized.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (old.isEmpty()) {
            state.SkipWithError("the render-then-resize path failed");
            return;
        }
        benchmark::DoNotOptimize(old.constData());
        resizedBytes = old.size();
    }
    // Depends on the canvas and options, which do not change in the loop, so one call is enough.
    // Without a size the counters show 0.
    const auto output = export_service::outputPixelSize(canvas, options);
    state.counters["direct_ms"] = median(direct) * 1000.0;
    state.counters["resize_path_ms"] = median(resized) * 1000.0;
    state.counters["time_ratio"] = median(direct) / median(resized);
    state.counters["direct_bytes"] = static_cast<double>(directBytes);
    state.counters["resize_path_bytes"] = static_cast<double>(resizedBytes);
    state.counters["out_w"] = output ? output->width() : 0;
    state.counters["out_h"] = output ? output->height() : 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Lets the benchmark run without a display, while a platform chosen by the caller is kept. It
    // has to be set before the QGuiApplication below, which picks its platform plugin when
    // constructed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The benchmark functions time themselves, so without UseManualTime the vips runs would count
    // towards the reported time. The fixed iteration count also bounds how often the slow vips
    // process is started.
    for (const ExportCase& exportCase : kCases) {
        benchmark::RegisterBenchmark(exportCase.label, exportBenchmark, exportCase)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    for (const DirectCase& directCase : kDirectCases) {
        benchmark::RegisterBenchmark(directCase.label, directBenchmark, directCase)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    }
    benchmark::RegisterBenchmark("PNG save only, 7680x4320", pngSaveBenchmark)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);
    // Takes the library's own flags, such as --benchmark_filter, out of the arguments. Nothing
    // registered above has run yet; the filter is applied when RunSpecifiedBenchmarks starts them.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
