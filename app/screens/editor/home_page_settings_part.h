#pragma once

#include "screens/editor/editor_context.h"

#include "core/result.h"
#include "services/scene_settings.h"

#include <QString>
#include <optional>

class KeepScreenOn;
class PresetLibrary;
class SettingsService;

// The editor page's side of the stored settings: applies what the settings
// service loaded, saves the scene on request and when the page closes, and
// hands the preset list to the service on each change; tells the user about
// failures.
class HomePageSettingsPart {
public:
    // `keepScreenOn`, `presets` and `service` must outlive the part.
    HomePageSettingsPart(const EditorContext& context, KeepScreenOn& keepScreenOn, PresetLibrary& presets,
                         SettingsService& service);

    // Waits for the service's load (started at once when it has not been)
    // and applies it; a failure shows "Falha ao carregar configurações: " and
    // the reason. Values it could not read are kept in the store until the
    // user changes them.
    void loadConfig();
    bool hasLoaded() const { return m_loaded; }
    // The stored "officialTrackingTemplatesAdded_v2" as loaded, or why it
    // could not be read.
    const Result<bool>& templatesAdded() const { return m_templatesAdded; }

    // Writes the scene and settings; shows "Configuração salva" or
    // "Erro ao salvar: " and the reason when `showNotices` (a failure is
    // logged in any case). True on success.
    bool saveConfig(bool showNotices = true);
    // Hands the preset list to the service, which writes it off this thread
    // (with the templates flag when `markTemplatesAdded`); a failure shows
    // "Erro ao salvar: " and the reason. False, with nothing written, while
    // the stored list has not been read.
    bool savePresets(bool markTemplatesAdded = false);

    // The display picked last for the presentation beside the editor, as
    // loaded; nothing when none is stored or it could not be read.
    const std::optional<QString>& presentationScreen() const { return m_presentationScreen; }
    // Stores a display the user picked for it; a failure shows "Erro ao
    // salvar: " and the reason.
    void rememberPresentationScreen(const QString& name);

    SettingsService& service() { return m_service; }

private:
    EditorContext m_context;
    KeepScreenOn& m_keepScreenOn;
    PresetLibrary& m_presets;
    SettingsService& m_service;
    bool m_loaded = false;
    Result<bool> m_templatesAdded;
    std::optional<QString> m_presentationScreen;
};
