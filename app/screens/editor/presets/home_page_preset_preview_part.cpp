/*
 * Turns the current canvas and stored presets into pictures, and fills in missing pictures without
 * holding up the page. The back-fill is a chain: backfillUserPresetPreviewDataIfNeeded() collects
 * copies of the presets to fill, backfillStep() hands one to a worker and calls itself again when
 * the result arrives, and finishBackfill() merges the results into the library in one update.
 * m_backfilling stays set along the whole chain and is cleared on both ways out, before
 * backfillFinished() is emitted.
 */
#include "screens/editor/presets/home_page_preset_preview_part.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/presets/preset_miniature.h"
#include "ui/scheduler.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>

HomePagePresetPreviewPart::HomePagePresetPreviewPart(const EditorContext& context, const CanvasSizes& sizes,
                                                     PresetStore& presets, QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_presets(presets)
{
}

preset_preview::PreviewData HomePagePresetPreviewPart::buildCurrentPresetPreviewData() const
{
    const EditingDocument& document = m_context.document();
    const QSizeF canvas = m_sizes.editingCanvasSize();
    preset_preview::ThumbnailInput input;
    if (!document.backgroundImageBytes().isEmpty())
        input.backgroundBytes = document.backgroundImageBytes();
    input.backgroundColor = document.backgroundColor();
    input.showGrid = document.showGrid();
    input.shapes = document.shapes();
    input.canvasWidth = canvas.width();
    input.canvasHeight = canvas.height();
    input.gridSize = document.gridSize();
    return {preset_preview::renderPresetThumbnailBase64(input), canvas.width(), canvas.height()};
}

preset_preview::PreviewData
HomePagePresetPreviewPart::buildPresetPreviewDataFromPreset(const PresetItem& preset) const
{
    return preset_preview::buildPresetPreviewDataFromPreset(preset, m_sizes.editingCanvasSize(),
                                                            m_sizes.windowSize());
}

bool HomePagePresetPreviewPart::backfillUserPresetPreviewDataIfNeeded()
{
    if (m_backfilling || !m_context.isPageOpen())
        return false;
    const std::vector<PresetItem>& presets = m_presets.presetLibrary().presets();
    if (presets.empty())
        return false;
    // Holds copies, since the chain goes back to the event loop between steps and the library's
    // list may change or move in memory meanwhile.
    std::vector<PresetItem> pending;
    for (const PresetItem& preset : presets)
        if (preset_preview::needsPreviewBackfill(preset))
            pending.push_back(preset);
    if (pending.empty())
        return false;
    std::reverse(pending.begin(), pending.end()); // taken from the back, in list order
    m_backfilling = true;
    backfillStep(std::move(pending), {});
    return true;
}

void HomePagePresetPreviewPart::backfillStep(std::vector<PresetItem> pending,
                                             std::vector<std::pair<PresetItem, PresetItem>> fills)
{
    // Asked again before each preset: a page closed in the middle ends the chain, and pictures
    // already made are dropped without touching the list.
    if (!m_context.isPageOpen()) {
        m_backfilling = false;
        Q_EMIT backfillFinished(false);
        return;
    }
    if (pending.empty()) {
        finishBackfill(fills);
        return;
    }
    PresetItem preset = std::move(pending.back());
    pending.pop_back();
    // Decoding a large background and encoding the PNG take longer than a
    // frame: the picture is made by a worker on its own copy of the preset,
    // one preset at a time, and only the result comes back to this thread.
    const QSizeF canvas = m_sizes.editingCanvasSize();
    const QSizeF window = m_sizes.windowSize();
    auto* watcher = new QFutureWatcher<preset_preview::PreviewData>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, preset, pending = std::move(pending), fills = std::move(fills)]() mutable {
                watcher->deleteLater();
                PresetItem filled = preset_preview::withPreviewData(preset, watcher->result());
                // The preset as it was goes in beside its filled copy, so that the merge can tell
                // which stored presets have changed since the back-fill began.
                fills.emplace_back(std::move(preset), std::move(filled));
                backfillStep(std::move(pending), std::move(fills));
            });
    // The future is set after the connection is made, so a worker that finishes at once is still
    // noticed. The worker's lambda holds values and no `this`, so it does not depend on the part
    // staying alive.
    watcher->setFuture(QtConcurrent::run([preset, canvas, window] {
        return preset_preview::buildPresetPreviewDataFromPreset(preset, canvas, window);
    }));
}

void HomePagePresetPreviewPart::finishBackfill(const std::vector<std::pair<PresetItem, PresetItem>>& fills)
{
    // Cleared before the signal below, so that a receiver can start another back-fill from its
    // handler.
    m_backfilling = false;
    PresetLibrary& library = m_presets.presetLibrary();
    auto merged =
        m_context.isPageOpen() ? preset_preview::mergeFilledPresets(library.presets(), fills) : std::nullopt;
    if (merged) {
        library.setPresets(std::move(*merged));
        m_presets.savePresets();
    }
    Q_EMIT backfillFinished(merged.has_value());
}

PresetMiniatureView* HomePagePresetPreviewPart::buildPresetThumbnail(const PresetItem& preset, QSize size,
                                                                     int padding, int radius,
                                                                     QWidget* parent) const
{
    auto* view = new PresetMiniatureView(preset, m_sizes.windowSize(), padding, radius, parent);
    // Neither side goes below 1: a size of 0 by 90 becomes 1 by 90.
    view->setFixedSize(size.expandedTo(QSize(1, 1)));
    return view;
}
