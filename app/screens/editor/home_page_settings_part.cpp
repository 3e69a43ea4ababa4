/*
 * Moves settings between the settings service and the live editor objects, and tells the user how
 * it went. Loading applies the stored values to the document, presets and keep-screen-on switch;
 * saving gathers the scene from the document and that switch. A scene save gives its result at
 * once, while failed writes of presets or the chosen screen come back later through signals
 * connected in the constructor.
 */
#include "screens/editor/home_page_settings_part.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "screens/editor/editor_context.h"
#include "services/keep_screen_on.h"
#include "services/settings_service.h"

#include <QWidget>

namespace {

const QString kLoadFailed = QStringLiteral("Falha ao carregar configurações: ");
const QString kSaveFailed = QStringLiteral("Erro ao salvar: ");
const QString kSaved = QStringLiteral("Configuração salva");

} // namespace

HomePageSettingsPart::HomePageSettingsPart(const EditorContext& context, KeepScreenOn& keepScreenOn,
                                           PresetLibrary& presets, SettingsService& service)
    : m_context(context), m_keepScreenOn(keepScreenOn), m_presets(presets), m_service(service)
{
    // The page widget is the context object, so the connection ends with it; the lambda uses this
    // part, which must live until then.
    QObject::connect(
        &m_service, &SettingsService::presetsWriteFailed, m_context.pageWidget(),
        [this](const QString& error) { m_context.showNotice(kSaveFailed + error, NoticeDuration::twoSeconds); });
    QObject::connect(
        &m_service, &SettingsService::presentationScreenWriteFailed, m_context.pageWidget(),
        [this](const QString& error) { m_context.showNotice(kSaveFailed + error, NoticeDuration::twoSeconds); });
}

void HomePageSettingsPart::loadConfig()
{
    const StoredSettings& stored = m_service.waitForLoad();
    SceneSettingsLoad result = applyStoredSettings(stored, m_context.document(), m_presets, m_keepScreenOn);
    m_loaded = result.completed;
    m_templatesAdded = stored.templatesAdded;
    m_presentationScreen = stored.presentationScreen;
    m_service.setHeld(std::move(result.held));
    // The error is shown last, so the fields above are set even when loading reports one.
    if (result.error)
        m_context.showNotice(kLoadFailed + *result.error, NoticeDuration::twoSeconds);
}

bool HomePageSettingsPart::saveConfig(bool showNotices)
{
    EditingDocument& document = m_context.document();
    const Result<SceneSave> saved = m_service.saveSceneAndWait(SceneValues::of(document, m_keepScreenOn));
    if (saved) {
        if (!saved->backgroundCopyPath.isEmpty())
            document.keepBackgroundFileCopy(saved->backgroundCopyPath);
        // Reached only after a successful save, so a failed one does not mark the document as
        // saved.
        document.markSaved();
    }
    if (showNotices) {
        if (!saved)
            m_context.showNotice(kSaveFailed + saved.error(), NoticeDuration::twoSeconds);
        else
            m_context.showNotice(kSaved, NoticeDuration::oneSecond);
    }
    return saved.ok();
}

bool HomePageSettingsPart::savePresets(bool markTemplatesAdded)
{
    const PresetLibrary& library = m_presets;
    // Writing a list that was never read would replace the stored presets, so the save is refused.
    if (!library.isLoaded()) {
        m_context.showNotice(kSaveFailed + QStringLiteral("a lista de presets guardada não foi lida; nada foi "
                                                          "gravado para não apagá-la"),
                             NoticeDuration::twoSeconds);
        return false;
    }
    m_service.savePresets(library.presets(), markTemplatesAdded);
    // True means the list was handed over, not that it has been written.
    return true;
}

void HomePageSettingsPart::rememberPresentationScreen(const QString& name)
{
    m_presentationScreen = name;
    m_service.savePresentationScreen(name);
}
