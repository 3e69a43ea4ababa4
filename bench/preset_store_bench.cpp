// Storing the preset list: saving it to and loading it from the preference
// store, side by side with writing and reading the same bytes as plain files,
// for 100 user presets with thumbnails plus the 15 templates, and for 100
// user presets each carrying a 1 MB background image (each photo is stored
// once, in its own row). The "ratio" counter is the store's time over the
// plain files'; for opening a store with the 100 photo presets (the opening
// check, the list and every photo) the target is at most 2. The
// "design_ratio" counter compares with keeping the list in a plain file
// instead: the same encoding and writing, or reading and decoding, with the
// file in place of the store.
//
// Renaming one of the 100 photo presets through the settings service: the
// time until the change is on disk (target at most 50 ms), and the time the
// asking thread spends (it hands the list over and goes on).
//
// Where the store's time goes, stage by stage.
//
// Also the back-fill: one preset's preview (its thumbnail rendered from its
// markers, or with a 1 MB photo as background), and the longest time the
// page's event loop waits while the back-fill fills in ten such presets (the
// target is one frame, 16 ms).
#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_preview_helpers.h"
#include "models/json_helpers.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/home_page.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "services/keep_screen_on.h"
#include "services/preference_store.h"
#include "services/preset_list_storage.h"
#include "services/scene_settings.h"
#include "services/settings_service.h"
#include "services/wake_lock.h"
#include "services/whole_file_writer.h"
#include "ui/scheduler.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <map>
#include <vector>

namespace {

constexpr int kUserPresets = 100;
constexpr qsizetype kImageBytes = 1024 * 1024;

class NoWakeLock : public WakeLock {
public:
    Status acquire() override { return Status::success(); }
    Status release() override { return Status::success(); }
    bool isHeld() const override { return false; }
};

std::vector<ShapeItem> someMarkers(int count)
{
    std::vector<ShapeItem> shapes;
    for (int i = 0; i < count; ++i) {
        ShapeItem s;
        s.type = ShapeType(i % 6);
        s.position = QPointF(40 + (i % 8) * 150, 40 + (i / 8) * 120);
        s.size = 44 + (i % 3) * 8;
        s.color = 0xFFFFFFFFu;
        shapes.push_back(s);
    }
    return shapes;
}

// A photo-like JPEG of about `bytes` bytes (noise does not compress).
QByteArray photo(qsizetype bytes)
{
    QImage image(1400, 1000, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb((x + random.bounded(60)) % 256, (y + random.bounded(60)) % 256, random.bounded(256));
    }
    QByteArray encoded;
    for (int quality = 95; quality >= 30; quality -= 5) {
        encoded.clear();
        QBuffer buffer(&encoded);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", quality);
        if (encoded.size() <= bytes)
            break;
    }
    return encoded;
}

// 100 user presets, each with 12 markers, a thumbnail and, when asked, a
// background image of 1 MB; the 15 templates in front when asked.
std::vector<PresetItem> presetList(bool withTemplates, bool withImages)
{
    std::vector<PresetItem> list;
    if (withTemplates)
        list = official_templates::buildAll(QSizeF(1920, 1080));
    preset_preview::ThumbnailInput input;
    input.backgroundColor = 0xFF00E676u;
    input.showGrid = true;
    input.shapes = someMarkers(12);
    input.canvasWidth = 1280;
    input.canvasHeight = 632;
    const std::optional<QByteArray> thumbnail = preset_preview::renderPresetThumbnailBase64(input);
    QByteArray image(kImageBytes, Qt::Uninitialized);
    QRandomGenerator random(11);
    for (qsizetype i = 0; i < image.size(); ++i)
        image[i] = char(random.bounded(256));
    for (int i = 0; i < kUserPresets; ++i) {
        PresetItem p;
        p.name = QStringLiteral("Dia %1 • Cena %2").arg(1 + i / 10).arg(i);
        p.description = QStringLiteral("Cena de teste número %1").arg(i);
        for (const ShapeItem& shape : input.shapes)
            p.shapesJson.push_back(shape.toJson());
        p.thumbnailB64 = thumbnail;
        p.canvasWidth = 1280;
        p.canvasHeight = 632;
        p.showGrid = true;
        if (withImages) {
            image[0] = char(i); // every image its own
            p.backgroundImageB64 = image.toBase64();
        }
        list.push_back(std::move(p));
    }
    return list;
}

// The list in its older stored form: compact JSON, photos inline.
QByteArray storedBytes(const std::vector<PresetItem>& presets)
{
    return presetListToJsonUtf8(presets);
}

// The list as the store holds it (photos as keys).
QByteArray storedList(PreferenceStore& store)
{
    return store.readUtf8(QStringLiteral("presets")).value.value_or(QByteArray());
}

void reportRatio(benchmark::State& state, double storeMs, double plainMs, double designMs, qsizetype bytes)
{
    state.counters["design_ms"] = designMs / double(state.iterations());
    state.counters["design_ratio"] = designMs > 0 ? storeMs / designMs : 0;
    state.counters["store_ms"] = storeMs / double(state.iterations());
    state.counters["plain_ms"] = plainMs / double(state.iterations());
    state.counters["ratio"] = plainMs > 0 ? storeMs / plainMs : 0;
    state.counters["MB"] = double(bytes) / (1024.0 * 1024.0);
}

void BM_SavePresetList(benchmark::State& state)
{
    const bool images = state.range(0) != 0;
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs")));
    store.open();
    PresetLibrary library;
    library.load(presetList(!images, images));
    // The photos are stored by the first save; each save after it writes the
    // list.
    PresetListStorage storage;
    storage.write(store, library.presets());
    const QByteArray bytes = storedList(store);
    const QString plainPath = dir.filePath(QStringLiteral("plain.json"));

    double storeMs = 0;
    double plainMs = 0;
    double designMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const Status stored = storage.write(store, library.presets());
        const double saved = timer.nsecsElapsed() / 1e6;
        if (!stored.ok())
            state.SkipWithError(stored.error().toStdString().c_str());
        timer.restart();
        const Result<qint64> written = writeWholeFile(plainPath, bytes);
        const double plain = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(written);
        timer.restart();
        const Result<qint64> designed = writeWholeFile(plainPath, storedBytes(library.presets()));
        const double design = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(designed);
        storeMs += saved;
        plainMs += plain;
        designMs += design;
        state.SetIterationTime(saved / 1000.0);
    }
    reportRatio(state, storeMs, plainMs, designMs, bytes.size());
}

void BM_LoadPresetList(benchmark::State& state)
{
    const bool images = state.range(0) != 0;
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    // The same bytes as plain files: the list, and each photo in its own.
    QStringList plainPaths;
    qsizetype bytes = 0;
    {
        PreferenceStore store(folder);
        store.open();
        PresetLibrary library;
        library.load(presetList(!images, images));
        savePresets(store, library);
        const QByteArray list = storedList(store);
        plainPaths << dir.filePath(QStringLiteral("plain.json"));
        writeWholeFile(plainPaths.last(), list);
        bytes += list.size();
        const Result<QSet<QString>> keys = store.photoKeys();
        for (const QString& key : keys.value()) {
            const QByteArray photo = store.readPhoto(key).value();
            plainPaths << dir.filePath(key);
            writeWholeFile(plainPaths.last(), photo);
            bytes += photo.size();
        }
    }

    double storeMs = 0;
    double plainMs = 0;
    double designMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        // Opening (with its check) is part of it.
        PreferenceStore store(folder);
        const StoredSettings stored = readStoredSettings(store);
        const double loaded = timer.nsecsElapsed() / 1e6;
        if (stored.presetList != StoredSettings::PresetList::read ||
            stored.presets.size() != size_t(kUserPresets + (images ? 0 : 15)) ||
            (images && !stored.presets.back().backgroundImageB64))
            state.SkipWithError("the list did not load");
        timer.restart();
        // Kept, as a load keeps what it read.
        std::vector<QByteArray> read;
        read.reserve(size_t(plainPaths.size()));
        for (const QString& path : plainPaths) {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            read.push_back(file.readAll());
        }
        const double plain = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(read.data());
        // The older design: the whole list, photos inline, in one file,
        // read and decoded as the load does.
        timer.restart();
        QFile again(plainPaths.first());
        again.open(QIODevice::ReadOnly);
        const QByteArray text = again.readAll();
        const std::optional<Json> parsed =
            parseJsonBounded(std::string_view(text.constData(), size_t(text.size())));
        std::vector<PresetItem> items;
        for (const Json& element : *parsed)
            items.push_back(PresetItem::fromJson(element));
        const double design = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(items.size());
        storeMs += loaded;
        plainMs += plain;
        designMs += design;
        state.SetIterationTime(loaded / 1000.0);
    }
    reportRatio(state, storeMs, plainMs, designMs, bytes);
}

// Start-up with a large store: 2000 markers on the canvas and 100 presets
// with a 1 MB photo each. "load_ms": the settings service opening and reading
// the store on its worker (during the splash); "page_ms": building the editor
// page over the loaded settings until it has painted.
void BM_EditorReadyWithLargeStore(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    {
        PreferenceStore store(folder);
        store.open();
        EditingDocument document;
        std::vector<ShapeItem> shapes;
        for (int i = 0; i < 2000; ++i) {
            ShapeItem s;
            s.type = ShapeType(i % 6);
            s.position = QPointF(20 + (i % 50) * 36, 20 + (i / 50) * 22);
            s.size = 20;
            s.color = 0xFFFFFFFFu;
            shapes.push_back(s);
        }
        Scene scene;
        scene.shapes = shapes;
        document.load(scene, NewShapeDefaults{});
        PresetLibrary library;
        library.load(presetList(true, true));
        NoWakeLock noLock;
        const KeepScreenOn keepScreenOn(noLock);
        saveSceneSettings(store, document, keepScreenOn, dir.filePath(QStringLiteral("docs")));
        savePresets(store, library);
    }
    NoWakeLock wakeLock;
    double loadMs = 0;
    double pageMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        SettingsService service(folder, dir.filePath(QStringLiteral("docs")));
        service.startLoad();
        service.waitForLoad();
        const double loaded = timer.nsecsElapsed() / 1e6;
        timer.restart();
        HomePageEnvironment environment;
        environment.preferencesFolder = folder;
        environment.documentsFolder = dir.filePath(QStringLiteral("docs"));
        environment.wakeLock = &wakeLock;
        environment.settings = &service;
        {
            MyHomePage page(std::nullopt, nullptr, environment);
            page.resize(1920, 1080);
            page.show();
            QCoreApplication::processEvents();
            page.repaint();
            const double built = timer.nsecsElapsed() / 1e6;
            if (page.document().shapeCount() != 2000 || page.presetLibrary().presets().size() != 115)
                state.SkipWithError("not loaded");
            loadMs += loaded;
            pageMs += built;
            state.SetIterationTime((loaded + built) / 1000.0);
        }
    }
    state.counters["load_ms"] = loadMs / double(state.iterations());
    state.counters["page_ms"] = pageMs / double(state.iterations());
}

// Renaming one of 100 photo presets through the settings service, until the
// change is on disk.
void BM_RenameOnePhotoPreset(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("prefs"));
    {
        PreferenceStore store(folder);
        store.open();
        PresetLibrary library;
        library.load(presetList(false, true));
        savePresets(store, library);
    }
    SettingsService service(folder, dir.filePath(QStringLiteral("docs")));
    std::vector<PresetItem> presets = service.waitForLoad().presets;
    if (presets.size() != size_t(kUserPresets))
        state.SkipWithError("the list did not load");
    double askMs = 0;
    double worstMs = 0;
    int round = 0;
    for (auto _ : state) {
        presets[size_t(round % kUserPresets)].name = QStringLiteral("Dia 1 • Renomeado %1").arg(round);
        ++round;
        QElapsedTimer timer;
        timer.start();
        service.savePresets(presets);
        askMs += timer.nsecsElapsed() / 1e6;
        service.waitForWrites();
        const double durable = timer.nsecsElapsed() / 1e6;
        worstMs = std::max(worstMs, durable);
        state.SetIterationTime(durable / 1000.0);
    }
    state.counters["asking_thread_ms"] = askMs / double(state.iterations());
    state.counters["worst_ms"] = worstMs;
}

// One back-fill step: the preview of a stored user preset that has none.
void BM_BackfillStep(benchmark::State& state)
{
    PresetItem preset;
    preset.name = QStringLiteral("Dia 1 • Velho");
    for (const ShapeItem& shape : someMarkers(24))
        preset.shapesJson.push_back(shape.toJson());
    preset.showGrid = true;
    if (state.range(0) != 0)
        preset.backgroundImageB64 = photo(kImageBytes).toBase64();
    double worstMs = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const preset_preview::PreviewData data =
            preset_preview::buildPresetPreviewDataFromPreset(preset, QSizeF(1920, 948), QSizeF(1920, 1080));
        worstMs = std::max(worstMs, timer.nsecsElapsed() / 1e6);
        if (!data.thumbnailB64)
            state.SkipWithError("no thumbnail");
    }
    state.counters["worst_ms"] = worstMs;
}

// The stages of a save and a load, one run each.
void BM_StoreStages(benchmark::State& state)
{
    const bool images = state.range(0) != 0;
    QTemporaryDir dir;
    PreferenceStore store(dir.filePath(QStringLiteral("prefs")));
    store.open();
    const std::vector<PresetItem> presets = presetList(!images, images);
    std::map<std::string, double> totals;
    for (auto _ : state) {
        QElapsedTimer timer;
        const auto lap = [&](const char* stage) {
            totals[stage] += timer.nsecsElapsed() / 1e6;
            timer.restart();
        };
        timer.start();
        const QByteArray text = presetListToJsonUtf8(presets);
        lap("older_form_encode_ms");
        store.writeUtf8(QStringLiteral("older"), text);
        lap("older_form_store_ms");
        const PreferenceRead<QByteArray> read = store.readUtf8(QStringLiteral("older"));
        lap("older_form_load_store_ms");
        const std::optional<Json> parsed =
            parseJsonBounded(std::string_view(read.value->constData(), size_t(read.value->size())));
        lap("load_parse_ms");
        std::vector<PresetItem> items;
        for (const Json& element : *parsed)
            items.push_back(PresetItem::fromJson(element));
        lap("load_fromJson_ms");
        benchmark::DoNotOptimize(items.size());
    }
    for (const auto& [stage, ms] : totals)
        state.counters[stage] = ms / double(state.iterations());
}

// Just enough of an editor page for the back-fill.
class BenchHost : public CanvasSizes, public PresetStore {
public:
    EditorContext context()
    {
        return EditorContext(m_page, m_document, m_notices, Scheduler::system(), m_menus, m_life);
    }
    PresetLibrary& presetLibrary() override { return m_library; }
    bool savePresets() override { return false; }
    QSizeF windowSize() const override { return QSizeF(1920, 1080); }
    QSizeF canvasSize() const override { return QSizeF(1920, 948); }
    std::optional<QSizeF> referenceCanvasSize() const override { return std::nullopt; }
    bool isUiHidden() const override { return false; }

private:
    QWidget m_page;
    EditingDocument m_document;
    PresetLibrary m_library;
    NoticeSink m_notices{{}};
    MenuRouter m_menus;
    PageLife m_life;
};

// The longest wait of the page's event loop (a 1 ms timer's ticks) while ten
// presets with a 1 MB photo each are filled in.
void BM_BackfillLongestStall(benchmark::State& state)
{
    const QByteArray photoB64 = photo(kImageBytes).toBase64();
    std::vector<PresetItem> presets;
    for (int i = 0; i < 10; ++i) {
        PresetItem p;
        p.name = QStringLiteral("Dia 1 • Foto %1").arg(i);
        for (const ShapeItem& shape : someMarkers(12))
            p.shapesJson.push_back(shape.toJson());
        p.backgroundImageB64 = photoB64;
        p.description = QString::number(i);
        presets.push_back(std::move(p));
    }
    double longest = 0;
    for (auto _ : state) {
        BenchHost host;
        host.presetLibrary().load(presets);
        HomePagePresetPreviewPart preview(host.context(), host, host);
        QElapsedTimer sinceTick;
        double worst = 0;
        QTimer ticker;
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worst = std::max(worst, sinceTick.nsecsElapsed() / 1e6);
            sinceTick.restart();
        });
        ticker.start();
        sinceTick.start();
        QElapsedTimer total;
        total.start();
        preview.backfillUserPresetPreviewDataIfNeeded();
        while (preview.isBackfilling())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        state.SetIterationTime(total.nsecsElapsed() / 1e9);
        longest = std::max(longest, worst);
        if (!host.presetLibrary().presets().front().thumbnailB64)
            state.SkipWithError("not filled in");
    }
    state.counters["longest_stall_ms"] = longest;
}

} // namespace

BENCHMARK(BM_StoreStages)->ArgName("images")->Arg(0)->Arg(1)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackfillLongestStall)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePresetList)
    ->ArgName("images")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadPresetList)
    ->ArgName("images")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorReadyWithLargeStore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenameOnePhotoPreset)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BackfillStep)->ArgName("photo")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
