// The layers menu with many markers against a few: opening it (up to its
// first painted frame) and scrolling it from top to bottom in a fixed number
// of painted frames. The list paints only the rows on screen, so 2000
// markers should cost about what 20 do.
#include "../tests/support/fake_editor_page.h"
#include "editor/editing_document.h"
#include "screens/editor/menus/home_page_layers_menu_part.h"
#include "screens/editor/menus/layers_list_view.h"
#include "ui/bottom_sheet.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int kScrollFrames = 40;

// Shows the page with `markers` markers in its document: every seventh close
// to the background, every third named. False when the page did not show.
bool preparePage(testsupport::FakeEditorPage& host, int markers)
{
    std::vector<ShapeItem> shapes;
    for (int i = 0; i < markers; ++i) {
        ShapeItem s;
        s.type = ShapeType(i % 6);
        s.position = QPointF((i % 40) * 30.0, (i / 40) * 30.0);
        s.size = 28;
        s.color = (i % 7 == 0) ? 0xFF00C853u : 0xFFFFFFFFu;
        if (i % 3 == 0)
            s.customName = QStringLiteral("Marcador %1").arg(i);
        shapes.push_back(s);
    }
    Scene scene;
    scene.shapes = std::move(shapes);
    host.doc.load(scene, host.doc.defaults());
    const bool shown = host.showPage({1280, 720});
    QApplication::processEvents();
    return shown;
}

void closeSheet(BottomSheet* sheet)
{
    sheet->dismiss();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_OpenLayersMenu(benchmark::State& state)
{
    testsupport::FakeEditorPage host;
    if (!preparePage(host, int(state.range(0)))) {
        state.SkipWithError("the page did not show");
        return;
    }
    HomePageLayersMenuPart part(host.context(), host);
    for (auto _ : state) {
        BottomSheet* sheet = part.openLayersMenu();
        // The first frame: the whole window painted with the sheet on it.
        host.pageWidget()->repaint();
        state.PauseTiming();
        closeSheet(sheet);
        state.ResumeTiming();
    }
}

void BM_ScrollLayersMenu(benchmark::State& state)
{
    testsupport::FakeEditorPage host;
    if (!preparePage(host, int(state.range(0)))) {
        state.SkipWithError("the page did not show");
        return;
    }
    HomePageLayersMenuPart part(host.context(), host);
    BottomSheet* sheet = part.openLayersMenu();
    host.pageWidget()->repaint();
    auto* list = sheet->findChild<LayersListView*>();
    QScrollBar* bar = list->verticalScrollBar();
    state.counters["range_px"] = bar->maximum();
    for (auto _ : state) {
        // Top to bottom in a fixed number of painted frames.
        for (int frame = 1; frame <= kScrollFrames; ++frame) {
            bar->setValue(bar->maximum() * frame / kScrollFrames);
            list->viewport()->repaint();
        }
        state.PauseTiming();
        bar->setValue(0);
        list->viewport()->repaint();
        state.ResumeTiming();
    }
    closeSheet(sheet);
}

} // namespace

BENCHMARK(BM_OpenLayersMenu)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollLayersMenu)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
