/*
 * Turns presets into preview pictures and miniature widgets, and fills in preview data for stored
 * presets that lack it. The fill-in works on copies of those presets, one per scheduled turn, and
 * collects pairs of the old and the filled preset. At the end it merges the pairs into the
 * document's list as it stands then, saves, and reports the outcome by signal. A running flag
 * keeps two passes from overlapping, and a closed page ends the pass without a change.
 */
#include "screens/home_page_preset_preview_part.h"

#include "core/editing_document.h"
#include "screens/home_page_host.h"
#include "screens/home_page_preset_miniature.h"
#include "ui/scheduler.h"

#include <algorithm>
#include <chrono>
#include <cmath>

HomePagePresetPreviewPart::HomePagePresetPreviewPart(HomePageHost& host, QObject* parent)
    : QObject(parent), m_host(host)
{
}

QSizeF HomePagePresetPreviewPart::currentPresetApplyCanvasSize() const
{
    // A side that is 1 or less, infinite or NaN counts as not laid out. The reference size then
    // takes its place, or the window size if there is no reference.
    QSizeF size = m_host.canvasSize();
    const bool laidOut =
        std::isfinite(size.width()) && std::isfinite(size.height()) && size.width() > 1 && size.height() > 1;
    if (!laidOut)
        size = m_host.referenceCanvasSize().value_or(m_host.windowSize());
    // The fallback was not tested above, so each side is raised to at least 1: 0 x 600 becomes 1 x
    // 600. With 1.0 as the first argument, std::max turns a NaN into 1 as well.
    return QSizeF(std::max(1.0, size.width()), std::max(1.0, size.height()));
}

preset_preview::PreviewData HomePagePresetPreviewPart::buildCurrentPresetPreviewData() const
{
    const EditingDocument& document = m_host.document();
    const QSizeF canvas = currentPresetApplyCanvasSize();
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
    return preset_preview::buildPresetPreviewDataFromPreset(preset, currentPresetApplyCanvasSize(),
                                                            m_host.windowSize());
}

bool HomePagePresetPreviewPart::backfillUserPresetPreviewDataIfNeeded()
{
    // True means that a pass was scheduled, not that a preset changed; the result comes later with
    // backfillFinished. A call during a running pass returns false and leaves that pass alone.
    if (m_backfilling || !m_host.isPageOpen())
        return false;
    const std::vector<PresetItem>& presets = m_host.document().presets();
    if (presets.empty())
        return false;
    std::vector<PresetItem> pending;
    // Copies are taken because the document's list may change between the turns.
    for (const PresetItem& preset : presets)
        if (preset_preview::needsPreviewBackfill(preset))
            pending.push_back(preset);
    if (pending.empty())
        return false;
    std::reverse(pending.begin(), pending.end()); // taken from the back, in list order
    // Set before the first step is scheduled, so a second call made before that step runs is
    // turned away.
    m_backfilling = true;
    m_host.scheduler().schedule(kBackfillStep, this, [this, pending = std::move(pending)]() mutable {
        backfillStep(std::move(pending), {});
    });
    return true;
}

void HomePagePresetPreviewPart::backfillStep(std::vector<PresetItem> pending,
                                             std::vector<std::pair<PresetItem, PresetItem>> fills)
{
    // The page may have closed since the last turn. The fills made so far are dropped, and the
    // flag is cleared so that a later pass can start.
    if (!m_host.isPageOpen()) {
        m_backfilling = false;
        Q_EMIT backfillFinished(false);
        return;
    }
    if (!pending.empty()) {
        PresetItem preset = std::move(pending.back());
        pending.pop_back();
        // The filled copy must be built before `preset` is moved into the pair.
        PresetItem filled = preset_preview::withPreviewData(preset, buildPresetPreviewDataFromPreset(preset));
        fills.emplace_back(std::move(preset), std::move(filled));
    }
    // The last preset and the merge share a turn, so three pending presets take three turns, not
    // four.
    if (pending.empty()) {
        finishBackfill(fills);
        return;
    }
    // One preset per turn: input and painting get their turn in between.
    m_host.scheduler().schedule(kBackfillStep, this,
                                [this, pending = std::move(pending), fills = std::move(fills)]() mutable {
                                    backfillStep(std::move(pending), std::move(fills));
                                });
}

void HomePagePresetPreviewPart::finishBackfill(const std::vector<std::pair<PresetItem, PresetItem>>& fills)
{
    // Cleared before the signal goes out, so a slot connected to it can start a new pass.
    m_backfilling = false;
    EditingDocument& document = m_host.document();
    auto merged =
        m_host.isPageOpen() ? preset_preview::mergeFilledPresets(document.presets(), fills) : std::nullopt;
    // Without a merged list nothing is set or saved, and the signal carries false. Otherwise the
    // list is set first, because the save is meant to write the new one.
    if (merged) {
        document.setPresets(std::move(*merged));
        m_host.savePresets();
    }
    Q_EMIT backfillFinished(merged.has_value());
}

PresetMiniatureView* HomePagePresetPreviewPart::buildPresetThumbnail(const PresetItem& preset, QSize size,
                                                                     int padding, int radius,
                                                                     QWidget* parent) const
{
    auto* view = new PresetMiniatureView(preset, m_host.windowSize(), padding, radius, parent);
    // An empty size still gives a widget of at least 1 x 1: 0 x 40 becomes 1 x 40.
    view->setFixedSize(size.expandedTo(QSize(1, 1)));
    return view;
}
