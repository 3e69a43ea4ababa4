// Start-up to the first painted frame of the splash versus a minimal Qt
// Widgets window, the two started alternately in the same run; the counters
// are the medians of the rounds. Each start gets
// a fresh runtime folder, so the program's start-up includes becoming the
// single instance. The platform is the environment's (QT_QPA_PLATFORM,
// offscreen unless set; DISPLAY for xcb).
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kStartTimeoutMs = 20000;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double startToFirstFrameMs(const char* program)
{
    QTemporaryDir runtime;
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!env.contains("QT_QPA_PLATFORM"))
        env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("XDG_RUNTIME_DIR", runtime.path());
    env.insert("HOME", home.path());
    QProcess process;
    process.setProgram(QString::fromLocal8Bit(program));
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    env.insert("QB_BENCH_T0_NS", QString::number(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec));
    process.setProcessEnvironment(env);
    process.start();
    if (!process.waitForFinished(kStartTimeoutMs))
        throw std::runtime_error("start-up did not finish");
    const QByteArray out = process.readAllStandardOutput();
    const int at = out.indexOf("first-frame-ms ");
    if (at < 0)
        throw std::runtime_error("no first frame reported");
    return out.mid(at + 15).split('\n').first().toDouble();
}

void StartupToFirstFrame(benchmark::State& state)
{
    // One unmeasured round warms the disk cache for both.
    startToFirstFrameMs(QB_MINIMAL_WINDOW);
    startToFirstFrameMs(QB_SPLASH_PROBE);
    std::vector<double> minimal;
    std::vector<double> splash;
    for (auto _ : state) {
        const double m = startToFirstFrameMs(QB_MINIMAL_WINDOW);
        const double s = startToFirstFrameMs(QB_SPLASH_PROBE);
        state.SetIterationTime(s / 1000.0);
        minimal.push_back(m);
        splash.push_back(s);
    }
    // Medians: a build or test of another program on the machine slows some
    // starts a lot and leaves the rest as they are.
    const double minimalMs = median(minimal);
    const double splashMs = median(splash);
    state.counters["minimal_window_ms"] = minimalMs;
    state.counters["splash_ms"] = splashMs;
    state.counters["ratio"] = splashMs / minimalMs;
}

} // namespace

BENCHMARK(StartupToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

BENCHMARK_MAIN();
