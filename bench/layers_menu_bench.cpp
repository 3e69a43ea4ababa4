// The layers menu with many markers against a few: opening it (up to its
// first painted frame) and scrolling it from top to bottom in a fixed number
// of painted frames. The list paints only the rows on screen, so 2000
// markers should cost about what 20 do.
#include "core/editing_document.h"
#include "screens/home_page_host.h"
#include "screens/home_page_layers_menu_part.h"
#include "screens/layers_list_view.h"
#include "ui/bottom_sheet.h"
#include "ui/scheduler.h"

#include <QApplication>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kScrollFrames = 40;

// Just enough of an editor page for the menu: a shown window and a document.
class BenchHost : public HomePageHost {
public:
    explicit BenchHost(int markers)
    {
        m_page.resize(1280, 720);
        m_page.show();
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
        m_document.setShapes(std::move(shapes));
        QApplication::processEvents();
    }

    QWidget* pageWidget() override { return &m_page; }
    EditingDocument& document() override { return m_document; }
    Scheduler& scheduler() override { return m_clock; }
    bool isPageOpen() const override { return true; }
    void showNotice(const QString&, NoticeDuration) override {}
    QSizeF windowSize() const override { return m_page.size(); }
    QSizeF canvasSize() const override { return m_page.size(); }
    std::optional<QSizeF> referenceCanvasSize() const override { return std::nullopt; }
    bool isUiHidden() const override { return false; }
    void toggleUiHidden(bool) override {}
    void toggleKeepScreenOn() override {}
    void saveConfig() override {}
    void openShapesMenu() override {}
    void openGridMenu() override {}
    void openLayersMenu() override {}
    void openColorMenu() override {}
    void openPresetsMenu() override {}
    void openImportMenu() override {}
    void openExportMenu() override {}
    void openShareDialog() override {}

private:
    QWidget m_page;
    EditingDocument m_document;
    ManualScheduler m_clock;
};

void closeSheet(BottomSheet* sheet)
{
    sheet->dismiss();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

void BM_OpenLayersMenu(benchmark::State& state)
{
    BenchHost host(int(state.range(0)));
    HomePageLayersMenuPart part(host);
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
    BenchHost host(int(state.range(0)));
    HomePageLayersMenuPart part(host);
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
