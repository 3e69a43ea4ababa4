// A frame of a drag with the most markers a scene may hold (2000, every
// kind) in the editor at 1920 x 1080, without and with the presentation on a
// second display of the same size: the second window repaints only the
// moved marker's old and new place over its cached layer, so the frame
// should cost little more than the editor's alone. Both run in one program
// on two offscreen displays side by side.
#include "editor/editing_document.h"
#include "screens/editor/editor_canvas.h"
#include "screens/editor/home_page.h"
#include "screens/editor/second_screen_part.h"
#include "screens/editor/second_screen_window.h"
#include "support/editor_bench_setup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchsetup::crowdedScene;
using benchsetup::kMarkers;

// The crowded editor, with the presentation beside it open or not.
struct Editor : benchsetup::CrowdedEditor {
    explicit Editor(bool secondScreen)
    {
        if (secondScreen)
            page->secondScreen()->openOn(QGuiApplication::screens().at(1));
        QApplication::processEvents();
    }
};

// A marker in the middle of the list (half the markers lie above it) is
// dragged; `secondScreen` says whether the presentation beside the editor is open.
void dragFrames(benchmark::State& state, bool secondScreen)
{
    Editor editor(secondScreen);
    editor.doc().select(kMarkers / 2);
    QApplication::processEvents();
    const ShapeItem start = editor.doc().shapeAt(kMarkers / 2);
    editor.doc().beginShapeGesture(kMarkers / 2, true);
    int step = 0;
    for (auto _ : state) {
        const QPointF p = start.position + QPointF((step % 40) * 3.0, (step % 40) * 2.0);
        ++step;
        editor.doc().moveShape(kMarkers / 2, p, start.size);
        QApplication::processEvents();
    }
    state.counters["editorLayerRenders"] = editor.page->canvas()->layerRenders();
    if (SecondScreenWindow* w = editor.page->secondScreen()->window()) {
        state.counters["secondLayerRenders"] = w->layerRenders();
        state.counters["secondPaints"] = w->paints();
    }
}

void BM_DragFrameEditorOnly(benchmark::State& state)
{
    dragFrames(state, false);
}
BENCHMARK(BM_DragFrameEditorOnly)->Unit(benchmark::kMillisecond);

void BM_DragFrameWithSecondScreen(benchmark::State& state)
{
    dragFrames(state, true);
}
BENCHMARK(BM_DragFrameWithSecondScreen)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Two displays of 1920 x 1080 side by side.
    const QString config =
        QDir::tempPath() +
        QStringLiteral("/qb_second_screen_bench_%1.json").arg(QCoreApplication::applicationPid());
    QFile file(config);
    if (file.open(QIODevice::WriteOnly))
        file.write(R"({"screens": [
            {"name": "A", "x": 0, "y": 0, "width": 1920, "height": 1080},
            {"name": "B", "x": 1920, "y": 0, "width": 1920, "height": 1080}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (QGuiApplication::screens().size() < 2) {
        fprintf(stderr, "the offscreen platform did not take the two displays\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    QFile::remove(config);
    return 0;
}
