#pragma once

#include "services/scene_settings.h"

#include <QString>
#include <memory>

class HomePageHost;
class PreferenceStore;

// Keeps the editor's state between runs: loads it at start, saves the scene
// on request and when the page closes, writes the preset list on each change.
class HomePageSettingsPart {
public:
    HomePageSettingsPart(HomePageHost& host, const QString& preferencesFolder, QString documentsFolder);
    ~HomePageSettingsPart();

    // Opens the store and applies what it holds; a failure shows
    // "Falha ao carregar configurações: " and the reason. Values it could not
    // read are kept in the store until the user changes them.
    void loadConfig();
    bool hasLoaded() const { return m_loaded; }
    // Writes the scene and settings; shows "Configuração salva" or
    // "Erro ao salvar: " and the reason when `showNotices`. True on success.
    bool saveConfig(bool showNotices = true);
    // Writes the preset list; a failure shows "Erro ao salvar: " and the reason.
    bool savePresets();

    PreferenceStore& store() { return *m_store; }

private:
    HomePageHost& m_host;
    std::unique_ptr<PreferenceStore> m_store;
    QString m_documentsFolder;
    bool m_loaded = false;
    // What the load could not read, not to be written over.
    HeldStoredValues m_held;
};
