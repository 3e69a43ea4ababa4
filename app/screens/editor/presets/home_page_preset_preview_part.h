#pragma once

#include "screens/editor/editor_context.h"

#include "features/presets/preset_preview_helpers.h"
#include "models/preset_item.h"

#include <QObject>
#include <QSizeF>
#include <utility>
#include <vector>

class PresetMiniatureView;
class QWidget;

// Pictures of presets for the editor page: the preview data (PNG thumbnail
// and canvas size) of the current canvas and of stored presets, the
// back-fill of stored user presets that lack them, and the live miniatures of
// the presets menu.
class HomePagePresetPreviewPart : public QObject {
    Q_OBJECT
public:
    // The part acts through `context`; `sizes` and `presets` must outlive it.
    HomePagePresetPreviewPart(const EditorContext& context, const CanvasSizes& sizes, PresetStore& presets,
                              QObject* parent = nullptr);

    // The current canvas pictured: its size, the in-memory background bytes
    // (a background shown only from a file is left out), colour, grid and
    // markers in stored coordinates.
    preset_preview::PreviewData buildCurrentPresetPreviewData() const;
    // A stored preset pictured (see preset_preview::buildPresetPreviewDataFromPreset).
    preset_preview::PreviewData buildPresetPreviewDataFromPreset(const PresetItem& preset) const;

    // Fills in the thumbnail and canvas size of stored user presets that lack
    // them, one preset after the other, each pictured by a worker thread so
    // the page never waits for a decode or an encode; then puts them into the
    // list in one update and saves it. Presets the user created, edited or
    // deleted meanwhile are left as they are. Does nothing while a back-fill
    // runs, when the page is closed or the list is empty. True when a
    // back-fill started; backfillFinished() tells when it has ended.
    bool backfillUserPresetPreviewDataIfNeeded();
    bool isBackfilling() const { return m_backfilling; }

    // The live miniature of `preset` in a frame of `size` (dark box with
    // `padding` and corner `radius`), as a child of `parent`.
    PresetMiniatureView* buildPresetThumbnail(const PresetItem& preset, QSize size, int padding, int radius,
                                              QWidget* parent) const;

Q_SIGNALS:
    // The back-fill has ended; `replaced` tells whether the list changed.
    void backfillFinished(bool replaced);

private:
    void backfillStep(std::vector<PresetItem> pending, std::vector<std::pair<PresetItem, PresetItem>> fills);
    void finishBackfill(const std::vector<std::pair<PresetItem, PresetItem>>& fills);

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    PresetStore& m_presets;
    bool m_backfilling = false;
};
