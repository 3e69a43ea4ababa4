/*
 * Carries settings between the preference store and the page's document, preset library and screen
 * setting. Loading also yields the values it could not read; they are held here and passed to each
 * scene save, so loading belongs before the first save. Errors arrive as optional texts, which
 * become notices, and the saves also return whether they succeeded.
 */
#include "screens/home_page_settings_part.h"

#include "editor/editing_document.h"
#include "editor/preset_library.h"
#include "screens/home_page_host.h"
#include "services/keep_screen_on.h"
#include "services/preference_store.h"
#include "services/scene_settings.h"

namespace {

const QString kLoadFailed = QStringLiteral("Falha ao carregar configurações: ");
const QString kSaveFailed = QStringLiteral("Erro ao salvar: ");
const QString kSaved = QStringLiteral("Configuração salva");

} // namespace

HomePageSettingsPart::HomePageSettingsPart(HomePageHost& host, const QString& preferencesFolder,
                                           QString documentsFolder)
    : m_host(host), m_store(std::make_unique<PreferenceStore>(preferencesFolder)),
      m_documentsFolder(std::move(documentsFolder))
{
}

// Defined here because the header only forward-declares PreferenceStore, and unique_ptr needs the
// full type to delete it.
HomePageSettingsPart::~HomePageSettingsPart() = default;

void HomePageSettingsPart::loadConfig()
{
    SceneSettingsLoad result =
        loadSceneSettings(*m_store, m_host.document(), m_host.presetLibrary(), m_host.keepScreenOn());
    // Follows `completed`, not the absence of an error; the two are reported separately.
    m_loaded = result.completed;
    m_held = std::move(result.held);
    if (result.error)
        m_host.showNotice(kLoadFailed + *result.error, NoticeDuration::twoSeconds);
}

bool HomePageSettingsPart::saveConfig(bool showNotices)
{
    const std::optional<QString> error =
        saveSceneSettings(*m_store, m_host.document(), m_host.keepScreenOn(), m_documentsFolder, &m_held);
    // With notices off, a failure shows in the return value alone.
    if (showNotices) {
        if (error)
            m_host.showNotice(kSaveFailed + *error, NoticeDuration::twoSeconds);
        else
            m_host.showNotice(kSaved, NoticeDuration::oneSecond);
    }
    return !error;
}

bool HomePageSettingsPart::savePresets()
{
    // The leading :: picks the free function; without it the name would find this member, which
    // takes no arguments. Success stays silent here, unlike in saveConfig.
    const std::optional<QString> error = ::savePresets(*m_store, m_host.presetLibrary());
    if (error)
        m_host.showNotice(kSaveFailed + *error, NoticeDuration::twoSeconds);
    return !error;
}
