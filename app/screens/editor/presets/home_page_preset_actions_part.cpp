/*
 * Applies, creates, renames and deletes presets, between the editing document and the preset
 * library. Applying turns a library entry into a scene for the document; a template is then laid
 * out again after some delays, as long as the apply generation and the document's revision show
 * that nothing else happened. Creating, renaming and deleting open a page or dialog and do their
 * work when it answers, so they read the library afresh at that point. Their new list is sorted,
 * put into the library, saved and then announced with presetsChanged.
 */
#include "screens/editor/presets/home_page_preset_actions_part.h"

#include "core/scene.h"
#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "features/presets/official_templates.h"
#include "features/presets/preset_background_helpers.h"
#include "features/presets/preset_helpers.h"
#include "screens/editor/editor_context.h"
#include "screens/editor/home_page_settings_part.h"
#include "screens/editor/presets/home_page_preset_preview_part.h"
#include "screens/editor/presets/preset_create_page.h"
#include "screens/editor/presets/preset_edit_page.h"
#include "services/shell_log.h"
#include "ui/dialog_frame.h"
#include "ui/scheduler.h"
#include "ui/style.h"
#include "ui/tab_stops.h"

#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

namespace {

namespace text {
// The number is written out in the text and not taken from kMaxUserPresets, so the two have to
// change together.
const QString limitReached =
    QStringLiteral("Limite de 100 presets salvos atingido. Exclua um preset antigo para criar outro.");
const QString defaultNamePrefix = QStringLiteral("Cena ");
const QString deleteTitle = QStringLiteral("Excluir preset");
const QString cancel = QStringLiteral("Cancelar");
const QString remove = QStringLiteral("Excluir");
const QString removed = QStringLiteral("Preset excluído");
const QString photoUnavailable =
    QStringLiteral("A foto de fundo deste preset não pôde ser lida; ele foi aplicado com a cor de fundo");
} // namespace text

// Blank text becomes no value, so an emptied description is stored as absent and not as an empty
// string.
std::optional<QString> trimmedOrNothing(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

} // namespace

HomePagePresetActionsPart::HomePagePresetActionsPart(const EditorContext& context, const CanvasSizes& sizes,
                                                     PresetStore& presets, HomePagePresetPreviewPart& preview,
                                                     QObject* parent)
    : QObject(parent), m_context(context), m_sizes(sizes), m_presets(presets), m_preview(preview)
{
}

std::vector<ShapeItem>
HomePagePresetActionsPart::buildOfficialTemplateFromName(const PresetItem& preset,
                                                         std::optional<QSizeF> canvasOverride) const
{
    // Without an override the window's size is used, whereas applyPreset() and the refreshes lay a
    // template out for the editing canvas.
    return official_templates::buildFromName(preset.name, canvasOverride.value_or(m_sizes.windowSize()));
}

// An index out of range, or saved shapes that cannot be brought to the canvas, returns false
// before the document or the library has been touched.
bool HomePagePresetActionsPart::applyPreset(int index)
{
    EditingDocument& document = m_context.document();
    PresetLibrary& library = m_presets.presetLibrary();
    const std::vector<PresetItem>& presets = library.presets();
    if (index < 0 || index >= int(presets.size()))
        return false;
    // A copy, so the preset stays whole whatever the calls below do to the library's list.
    const PresetItem preset = presets[size_t(index)];
    const QSizeF target = m_sizes.editingCanvasSize();

    std::vector<ShapeItem> shapes;
    // A template's shapes are built anew for the target size; a saved preset's own shapes are
    // converted to it, which can fail.
    if (preset.isTemplate) {
        shapes = preset_helpers::buildOfficialTemplateAppliedShapes(preset, target);
    } else {
        auto rescaled = preset_helpers::buildSavedPresetShapesForCanvas(preset, target);
        if (!rescaled)
            return false;
        shapes = std::move(*rescaled);
    }

    Scene scene;
    scene.backgroundColor = preset.backgroundColorValue;
    scene.shapes = std::move(shapes);
    scene.showGrid = preset.showGrid;
    scene.snapToGrid = preset.snapToGrid;
    // A stored grid size outside the limits is moved to the nearer one instead of making the apply
    // fail.
    scene.gridSize = std::clamp(preset.gridSize, kMinGridSize, kMaxGridSize);
    const preset_background::ApplyBackground background = preset_background::resolveApplyBackground(preset);
    scene.backgroundImageBytes = background.bytes;
    scene.backgroundImagePath = background.path;
    // One undo step; the scene is marked changed. The background is read
    // here, where it is chosen.
    document.applyScene(scene, BackgroundPicture::read(scene));
    library.setCurrentIndex(index);
    // A key without image data means the photo is known but was not read. The scene is already
    // applied by now, so this only tells the user.
    if (preset.backgroundImageKey && !preset.backgroundImageB64)
        m_context.showNotice(text::photoUnavailable, NoticeDuration::twoSeconds);

    // Raised for saved presets too, so refreshes still waiting from an earlier template stop. The
    // revision is read after applyScene(), or the apply itself would look like a later change.
    ++m_applyGeneration;
    m_appliedRevision = document.revision();
    if (preset.isTemplate)
        scheduleTemplateRefreshes(preset);
    Q_EMIT presetsChanged();
    return true;
}

void HomePagePresetActionsPart::scheduleTemplateRefreshes(const PresetItem& preset)
{
    // The scheduled calls carry the generation and the preset by value: they compare the first
    // with m_applyGeneration when they run, and the second does not depend on the list staying as
    // it is.
    const quint64 generation = m_applyGeneration;
    for (const std::chrono::milliseconds delay : kRefreshDelays)
        m_context.scheduler().schedule(delay, this,
                                       [this, generation, preset] { refreshTemplate(generation, preset); });
}

void HomePagePresetActionsPart::refreshTemplate(quint64 generation, const PresetItem& preset)
{
    // A closed page or hidden interface skips just this refresh; the generation is untouched, so a
    // later one can still do the work.
    if (generation != m_applyGeneration || !m_context.isPageOpen() || m_sizes.isUiHidden())
        return;
    EditingDocument& document = m_context.document();
    // Anything done to the document since (an edit, an undo, another apply)
    // ends the refreshes of this apply: they must not throw that work away.
    if (document.revision() != m_appliedRevision) {
        // Ends the whole series, not only this call. If the apply was generation 4 and the user
        // then edits, the first refresh to notice sets 5, and the remaining ones, still holding 4,
        // return at the first check.
        ++m_applyGeneration;
        return;
    }
    std::vector<ShapeItem> shapes =
        preset_helpers::buildOfficialTemplateAppliedShapes(preset, m_sizes.editingCanvasSize());
    // Skipped only when the shapes already match and no marker is selected; a selection alone is
    // enough to go on.
    if (shapes == document.shapes() && !document.selectedIndex())
        return;
    document.relayOutShapes(std::move(shapes));
    // The new layout becomes the baseline; otherwise the next refresh could take it for a user's
    // edit and end the series.
    m_appliedRevision = document.revision();
}

PresetCreatePage* HomePagePresetActionsPart::createPreset(std::function<void()> done)
{
    if (!m_context.isPageOpen())
        return nullptr;
    const int userCount = preset_helpers::countUserPresets(m_presets.presetLibrary().presets());
    // No page opens at the limit, so nothing will send finished later and `done` has to be called
    // here.
    if (userCount >= preset_helpers::kMaxUserPresets) {
        m_context.showNotice(text::limitReached, NoticeDuration::threeSeconds);
        if (done)
            done();
        return nullptr;
    }
    const QString defaultFolder = m_presets.presetLibrary().selectedFolder().value_or(kDefaultFolder);
    // With 4 user presets the name offered is "Cena 5".
    const QString defaultName = text::defaultNamePrefix + QString::number(userCount + 1);

    auto* page = new PresetCreatePage(m_context.pageWidget(), defaultFolder, defaultName);
    connect(page, &PresetCreatePage::saved, this, [this, defaultName](const PresetCreatePageResult& result) {
        EditingDocument& document = m_context.document();
        PresetLibrary& library = m_presets.presetLibrary();
        // Counted again because the list may have grown while the page was open.
        if (preset_helpers::countUserPresets(library.presets()) >= preset_helpers::kMaxUserPresets) {
            m_context.showNotice(text::limitReached, NoticeDuration::threeSeconds);
            return;
        }
        const QString name = result.name.trimmed().isEmpty() ? defaultName : result.name.trimmed();

        // Filled from the document at the moment of saving, so changes made while the page was
        // open are included.
        PresetItem preset;
        preset.name = preset_helpers::userPresetName(result.folder, name);
        preset.description = trimmedOrNothing(result.description);
        preset.backgroundColorValue = document.backgroundColor();
        for (const ShapeItem& shape : document.shapes())
            preset.shapesJson.push_back(shape.toJson());
        // The image data and its path are set independently and stay unset when empty, so a preset
        // without a photo carries neither.
        if (!document.backgroundImageBytes().isEmpty())
            preset.backgroundImageB64 = document.backgroundImageBytes().toBase64();
        if (!document.backgroundImagePath().isEmpty())
            preset.backgroundImagePath = document.backgroundImagePath();
        const preset_preview::PreviewData preview = m_preview.buildCurrentPresetPreviewData();
        preset.thumbnailB64 = preview.thumbnailB64;
        preset.canvasWidth = preview.canvasWidth;
        preset.canvasHeight = preview.canvasHeight;
        preset.showGrid = document.showGrid();
        preset.snapToGrid = document.snapToGrid();
        preset.gridSize = document.gridSize();
        preset.isTemplate = false;

        std::vector<PresetItem> presets = library.presets();
        presets.push_back(std::move(preset));
        // Chosen before commitPresets(), whose presetsChanged then finds the new preset's folder
        // already selected.
        library.setSelectedFolder(result.folder);
        // The new preset is last until the sort: added to 7 others it has index 7, which
        // commitPresets() passes to the sort.
        const int added = int(presets.size()) - 1;
        commitPresets(std::move(presets), added, OutsideEdit::presetAdded);
    });
    openPresetPage(page, std::move(done));
    // Comes after openPresetPage() has focused the field, so typing replaces the offered name at
    // once.
    page->nameField()->selectAll();
    return page;
}

// `changedIndex` is a position in the unsorted list. Sorting can move the preset, so the index
// returned by the sort becomes the current one. List and index are both in the library before
// saving and before the signal, so neither works with a half-finished state.
void HomePagePresetActionsPart::commitPresets(std::vector<PresetItem> presets, int changedIndex, OutsideEdit edit)
{
    PresetLibrary& library = m_presets.presetLibrary();
    const std::optional<int> current = preset_helpers::sortPresetsInMemory(presets, changedIndex);
    library.setPresets(std::move(presets));
    library.setCurrentIndex(current);
    m_presets.savePresets();
    m_context.document().noteOutsideEdit(edit);
    Q_EMIT presetsChanged();
}

void HomePagePresetActionsPart::openPresetPage(PresetFormPage* page, std::function<void()> done)
{
    // Tied to finished and not to saved, so `done` does not depend on a preset having been stored.
    // It may be empty.
    connect(page, &ModalOverlay::finished, this, [done = std::move(done)](const QVariant&) {
        if (done)
            done();
    });
    page->open();
    page->nameField()->setFocus(Qt::OtherFocusReason);
}

// Finds a preset again after its page or dialog has been open. The old index is good if name and
// kind still match, even when other fields differ; otherwise an entry equal in full is searched
// for. If one was inserted before index 3, the name there no longer matches and the search returns
// 4. No value means the callers change nothing.
std::optional<int> HomePagePresetActionsPart::locate(int index, const PresetItem& expected) const
{
    const std::vector<PresetItem>& presets = m_presets.presetLibrary().presets();
    if (index >= 0 && index < int(presets.size()) && presets[size_t(index)].name == expected.name &&
        presets[size_t(index)].isTemplate == expected.isTemplate)
        return index;
    for (int i = 0; i < int(presets.size()); ++i)
        if (presets[size_t(i)] == expected)
            return i;
    return std::nullopt;
}

PresetEditPage* HomePagePresetActionsPart::renamePreset(int index, std::function<void()> done)
{
    const std::vector<PresetItem>& presets = m_presets.presetLibrary().presets();
    if (index < 0 || index >= int(presets.size()))
        return nullptr;
    // Kept by value for locate(), which needs to know what the preset looked like when the page
    // opened.
    const PresetItem original = presets[size_t(index)];
    auto* page =
        new PresetEditPage(m_context.pageWidget(), original.name, original.description.value_or(QString()));
    connect(page, &PresetEditPage::saved, this, [this, index, original](const PresetEditPageResult& result) {
        const std::optional<int> at = locate(index, original);
        if (!at)
            return;
        std::vector<PresetItem> presets = m_presets.presetLibrary().presets();
        PresetItem& preset = presets[size_t(*at)];
        // A blank name keeps the old one, while a blank description removes the old one.
        if (!result.name.trimmed().isEmpty())
            preset.name = result.name.trimmed();
        preset.description = trimmedOrNothing(result.description);
        commitPresets(std::move(presets), *at, OutsideEdit::presetEdited);
    });
    openPresetPage(page, std::move(done));
    return page;
}

DialogFrame* HomePagePresetActionsPart::deletePreset(int index, std::function<void()> done)
{
    const std::vector<PresetItem>& presets = m_presets.presetLibrary().presets();
    if (index < 0 || index >= int(presets.size()))
        return nullptr;
    const PresetItem original = presets[size_t(index)];

    auto* dialog = new DialogFrame(m_context.pageWidget());
    dialog->setObjectName(QStringLiteral("deletePresetDialog"));
    dialog->setTitle(text::deleteTitle);
    dialog->setMessage(text::remove + QStringLiteral(" \"") + original.name + QStringLiteral("\"?"));
    // Deleting cannot be undone from here: Enter answers "Cancelar", which has
    // the focus; "Excluir" is one Tab away.
    const DialogFrame::DestructiveChoice choice = dialog->addDestructiveChoice(text::cancel, text::remove);
    QPushButton* cancel = choice.safe;
    QPushButton* confirm = choice.destructive;
    confirm->setStyleSheet(style::destructiveButton(18));
    connect(dialog, &ModalOverlay::finished, this, [this, index, original, done](const QVariant& answer) {
        // Only a boolean true deletes; an invalid answer or one of another type counts as no.
        const bool yes = answer.typeId() == QMetaType::Bool && answer.toBool();
        const std::optional<int> at = yes ? locate(index, original) : std::nullopt;
        if (at) {
            PresetLibrary& library = m_presets.presetLibrary();
            std::vector<PresetItem> presets = library.presets();
            presets.erase(presets.begin() + *at);
            preset_helpers::sortPresetsInMemory(presets);
            // Brought back into range after the removal: with 5 presets and index 4 current, 4
            // remain and the current index becomes 3. An empty list has no current preset.
            std::optional<int> current = library.currentIndex();
            if (presets.empty())
                current.reset();
            else if (current && *current >= int(presets.size()))
                current = int(presets.size()) - 1;
            library.setPresets(std::move(presets));
            library.setCurrentIndex(current);
            m_presets.savePresets();
            m_context.document().noteOutsideEdit(OutsideEdit::presetRemoved);
            m_context.showNotice(text::removed, NoticeDuration::oneSecond);
            Q_EMIT presetsChanged();
        }
        // Runs for either answer and after any removal, so the caller sees the final list.
        if (done)
            done();
    });
    new TabRing({cancel, confirm}, dialog);
    dialog->open();
    return dialog;
}

bool HomePagePresetActionsPart::ensureOfficialTrackingTemplates(HomePageSettingsPart& settings)
{
    PresetLibrary& library = m_presets.presetLibrary();
    // A list that is not loaded yet cannot show which templates are present, so nothing is decided
    // from it.
    if (!library.isLoaded())
        return false;
    const Result<bool>& flag = settings.templatesAdded();
    // An unreadable flag counts as unknown, not as false: nothing is generated or written on a
    // read error.
    if (!flag) {
        qCWarning(lcSettings).noquote()
            << "the official templates are not checked: their flag cannot be read:" << flag.error();
        return false;
    }
    if (!official_templates::needsGeneration(flag.value(), library.presets()))
        return false;

    const std::vector<PresetItem> templates = official_templates::buildAll(m_sizes.windowSize());
    library.setPresets(official_templates::replaceTemplates(library.presets(), templates));
    // The flag goes with the list that holds the templates: a failed write
    // leaves both, and the next start tries again.
    settings.savePresets(true);
    Q_EMIT presetsChanged();
    return true;
}
