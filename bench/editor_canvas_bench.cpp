// The editor canvas with the most markers a scene may hold (2000, every kind)
// on a 1920 x 1080 window: a frame of a drag (one marker moves; the others
// are a cached layer and only the changed rectangle is repainted) against a
// frame that paints everything anew, and applying a whole scene (as a load or
// an undo does) up to its first painted frame against painting the same
// scene bare into an image.
#include "editor/editing_document.h"
#include "painters/scene_painter.h"
#include "screens/editor/editor_canvas.h"
#include "screens/editor/home_page.h"
#include "support/editor_bench_setup.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchsetup::crowdedScene;
using benchsetup::kMarkers;

using Editor = benchsetup::CrowdedEditor;

void BM_FrameRepaintingEverything(benchmark::State& state)
{
    Editor editor;
    bool flip = false;
    for (auto _ : state) {
        // A new background colour leaves nothing cached.
        editor.doc().chooseBackgroundColor(flip ? 0xFF00E676u : 0xFF00E677u);
        flip = !flip;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_FrameRepaintingEverything)->Unit(benchmark::kMillisecond);

void BM_FrameOfADrag(benchmark::State& state)
{
    Editor editor;
    editor.doc().select(kMarkers / 2);
    QApplication::processEvents();
    const ShapeItem start = editor.doc().shapeAt(kMarkers / 2);
    int step = 0;
    for (auto _ : state) {
        const QPointF p = start.position + QPointF((step % 40) * 3.0, (step % 40) * 2.0);
        ++step;
        editor.doc().moveShape(kMarkers / 2, p, start.size);
        QApplication::processEvents();
    }
    state.counters["layerRenders"] = editor.page->canvas()->layerRenders();
}
BENCHMARK(BM_FrameOfADrag)->Unit(benchmark::kMillisecond);

void BM_ApplySceneAndFirstPaint(benchmark::State& state)
{
    Editor editor;
    // Two scenes that differ in every marker, as a load or an undo brings.
    const Scene scenes[2] = {crowdedScene(), crowdedScene(3)};
    int which = 0;
    for (auto _ : state) {
        editor.doc().applyScene(scenes[which]);
        which = 1 - which;
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ApplySceneAndFirstPaint)->Unit(benchmark::kMillisecond);

void BM_BarePaintOfTheScene(benchmark::State& state)
{
    Editor editor;
    const QSizeF canvas = QSizeF(editor.page->canvas()->size());
    const Scene scene = crowdedScene();
    QImage image(canvas.toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&image);
        scene_painter::paintScene(painter, scene, QImage(), SceneLayout{canvas, canvas, false}, false);
    }
}
BENCHMARK(BM_BarePaintOfTheScene)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
