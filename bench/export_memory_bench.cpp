// Peak memory of the largest export: a 10000 px wide PNG from the 1600 x 900
// scene. Run on its own so that the process's high-water mark belongs to it.
#include "services/image_export_encoder.h"
#include "support/export_scene.h"

#include <QFile>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// A field of /proc/self/status in bytes, or -1.
double statusBytes(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toDouble() * 1024.0;
    }
    return -1;
}

// Resets the high-water mark to the current resident size (Linux 4.0+).
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void largestExportPeakMemory(benchmark::State& state)
{
    EncodeRequest request;
    request.bytes = exportScenePng();
    request.format = QStringLiteral("png");
    request.presetValue = 10000;
    request.scale = 1.0;

    const double before = statusBytes("VmRSS");
    const bool reset = resetPeak();
    qsizetype outputBytes = 0;
    for (auto _ : state) {
        const QByteArray encoded = encodeImage(request);
        outputBytes = encoded.size();
        benchmark::DoNotOptimize(encoded.constData());
    }
    const double peak = statusBytes("VmHWM");
    const double raster = 10000.0 * 5625.0 * 4.0;
    constexpr double mib = 1024.0 * 1024.0;
    state.counters["rss_before_MiB"] = before / mib;
    state.counters["peak_MiB"] = peak / mib;
    state.counters["raster_MiB"] = raster / mib;
    state.counters["peak_per_raster"] = peak / raster;
    state.counters["growth_per_raster"] = (peak - before) / raster;
    state.counters["peak_was_reset"] = reset ? 1 : 0;
    state.counters["output_bytes"] = static_cast<double>(outputBytes);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::RegisterBenchmark("Largest export 10000x5625 PNG, peak memory", largestExportPeakMemory)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
