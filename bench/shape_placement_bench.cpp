// Placement of new markers: the time for one more add on a crowded full-HD
// window, against the plain scan that tests every spot against every marker.
#include "core/position_helpers.h"
#include "core/shape_limit_helpers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kWidth = 1920;
constexpr double kHeight = 1080;
constexpr double kSize = 30;

// The reference: every spot in scan order, every marker for each.
QPointF plainScan(const std::vector<ShapeItem>& shapes, double height, double width, double s)
{
    const double w = std::fmax(width, 1.0);
    const double h = std::fmax(height, 1.0);
    const double step = std::fmax(s + 8.0, 10.0);
    for (long long j = 0; double(j) * step <= h - s; ++j) {
        const double y = double(j) * step;
        for (long long i = 0; double(i) * step <= w - s; ++i) {
            const double x = double(i) * step;
            bool collides = false;
            for (const ShapeItem& shape : shapes) {
                const double px = shape.position.x();
                const double py = shape.position.y();
                const double ps = shape.size;
                if (x + s > px - 4 && x < px + ps + 4 && y + s > py - 4 && y < py + ps + 4) {
                    collides = true;
                    break;
                }
            }
            if (!collides)
                return {x, y};
        }
    }
    return {0, 0};
}

// The scene after `count` adds through the shapes menu.
std::vector<ShapeItem> sceneAfter(int count)
{
    std::vector<ShapeItem> shapes;
    shapes.reserve(size_t(count));
    for (int i = 0; i < count; ++i) {
        ShapeItem shape;
        shape.position = getNextNonOverlappingPosition(shapes, kHeight, kWidth, kSize);
        shape.size = kSize;
        shapes.push_back(shape);
    }
    return shapes;
}

// The add with `range(0)` markers already on the canvas. The window's 1400
// spots are all taken from the 1401st add on, so the 2000th add scans them all.
void BM_NextPosition(benchmark::State& state)
{
    const std::vector<ShapeItem> shapes = sceneAfter(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(getNextNonOverlappingPosition(shapes, kHeight, kWidth, kSize));
}
BENCHMARK(BM_NextPosition)->Arg(700)->Arg(1999)->Unit(benchmark::kMicrosecond);

void BM_PlainScanReference(benchmark::State& state)
{
    const std::vector<ShapeItem> shapes = sceneAfter(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(plainScan(shapes, kHeight, kWidth, kSize));
}
BENCHMARK(BM_PlainScanReference)->Arg(700)->Arg(1999)->Unit(benchmark::kMicrosecond);

// Every add from an empty canvas up to the limit (2000 on this window).
void BM_FillToTheLimit(benchmark::State& state)
{
    const int limit = maxShapesForCanvas(kWidth, kHeight);
    for (auto _ : state)
        benchmark::DoNotOptimize(sceneAfter(limit).size());
}
BENCHMARK(BM_FillToTheLimit)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
