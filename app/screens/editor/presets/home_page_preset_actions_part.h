#pragma once

#include "screens/editor/editor_context.h"

#include "models/preset_item.h"
#include "models/shape_item.h"

#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

enum class OutsideEdit;
class DialogFrame;
class HomePagePresetPreviewPart;
class HomePageSettingsPart;
class PresetCreatePage;
class PresetEditPage;
class PresetFormPage;

// What the user does with presets on the editor page: apply one to the
// canvas, save the canvas as a new user preset, edit a preset's name and
// description, delete one; and the official templates generated at start-up.
// Keeps the library's list in its fixed order and sets its current preset
// and the folder last chosen.
class HomePagePresetActionsPart : public QObject {
    Q_OBJECT
public:
    // After applying a template its layout is rebuilt again at these delays,
    // for a canvas whose size settles after the first layout.
    static constexpr std::chrono::milliseconds kRefreshDelays[] = {
        std::chrono::milliseconds(0), std::chrono::milliseconds(120), std::chrono::milliseconds(220)};
    static inline const QString kDefaultFolder = QStringLiteral("Dia 1");

    // The part acts through `context` on the presets of `presets` and uses
    // `preview` for pictures; the references must
    // outlive it.
    HomePagePresetActionsPart(const EditorContext& context, const CanvasSizes& sizes, PresetStore& presets,
                              HomePagePresetPreviewPart& preview, QObject* parent = nullptr);

    // A template's layout rebuilt for `canvasOverride`, or for the window's
    // size without it.
    std::vector<ShapeItem>
    buildOfficialTemplateFromName(const PresetItem& preset,
                                  std::optional<QSizeF> canvasOverride = std::nullopt) const;

    // Puts the preset at `index` on the canvas as one undo step: colour,
    // background image (none when the preset has none or it cannot be
    // found), grid settings, and its markers rescaled (user presets) or
    // rebuilt, fitted and enlarged (templates) for the editing canvas's size
    // (CanvasSizes::editingCanvasSize()).
    // A template's layout is rebuilt again after kRefreshDelays, each time only
    // while the page is open, the UI shown, and the scene still the one this
    // apply produced (no edit, undo or other apply since). A preset whose
    // stored photo could not be read is applied with its colour and a notice
    // says so. False, with nothing changed, for an index outside the list or
    // markers that cannot be read.
    bool applyPreset(int index);

    // Opens "Criar preset" for the current canvas (folder: the selected one,
    // else "Dia 1"; name "Cena N+1" for N user presets). On "Salvar" the
    // preset is added with its thumbnail and canvas size, the list sorted and
    // saved, and the folder remembered. With 100 user presets already, shows
    // the limit notice for 3 seconds instead and returns nothing. `done` runs
    // once the dialog has closed, whatever the outcome.
    PresetCreatePage* createPreset(std::function<void()> done = {});

    // Opens "Editar preset" for the preset at `index`. On "Salvar" the name
    // (unless left blank) and the description (absent when blank) change,
    // trimmed, and the list is sorted and saved. Nothing for an index outside
    // the list. `done` runs once the dialog has closed.
    PresetEditPage* renamePreset(int index, std::function<void()> done = {});

    // Asks "Excluir preset" with the focus on "Cancelar" (so Enter keeps the
    // preset); on "Excluir" removes the preset, keeps the
    // current index inside the list, saves the list and shows "Preset
    // excluído". Nothing for an index outside the list. `done` runs once the
    // question has closed.
    DialogFrame* deletePreset(int index, std::function<void()> done = {});

    // Generates the fifteen official templates when the stored flag (as
    // `settings` loaded it) is not set or the list has no official template
    // left: they replace the old ones at the front of the list, and the list
    // is saved with the flag, both or neither. Never runs while the stored
    // list has not been read (it would be saved without the user's presets)
    // or the flag could not be read (that is logged). True when templates
    // were generated.
    bool ensureOfficialTrackingTemplates(HomePageSettingsPart& settings);

Q_SIGNALS:
    // The preset list or the current preset changed through this part.
    void presetsChanged();

private:
    // Where the record that was `expected` at `index` is now (the list may
    // have changed while a dialog was open); nothing when it is gone.
    std::optional<int> locate(int index, const PresetItem& expected) const;
    // Puts the list in order (following the preset at `changedIndex`), stores
    // it in the library, saves it and marks the scene changed (`edit`).
    void commitPresets(std::vector<PresetItem> presets, int changedIndex, OutsideEdit edit);
    // Opens a create or edit dialog with the focus in its name field;
    // `done` runs once it has closed.
    void openPresetPage(PresetFormPage* page, std::function<void()> done);
    void scheduleTemplateRefreshes(const PresetItem& preset);
    void refreshTemplate(quint64 generation, const PresetItem& preset);

    EditorContext m_context;
    const CanvasSizes& m_sizes;
    PresetStore& m_presets;
    HomePagePresetPreviewPart& m_preview;
    // Which apply the pending template refreshes belong to, and the
    // document's revision once that apply (or its last refresh) was done.
    quint64 m_applyGeneration = 0;
    quint64 m_appliedRevision = 0;
};
