/*
 * Holds the presets and the choices made among them, storing each new value before emitting
 * changed() so that a directly connected slot reads the new state.
 */
#include "editor/preset_library.h"

#include <utility>

void PresetLibrary::load(std::vector<PresetItem> presets)
{
    m_presets = std::move(presets);
    m_loaded = true;
    Q_EMIT changed();
}

void PresetLibrary::markLoaded()
{
    if (m_loaded)
        return;
    m_loaded = true;
    Q_EMIT changed();
}

void PresetLibrary::setPresets(std::vector<PresetItem> presets)
{
    // Leaves m_loaded alone: only load() and markLoaded() set it.
    m_presets = std::move(presets);
    Q_EMIT changed();
}

void PresetLibrary::setCurrentIndex(std::optional<int> index)
{
    if (m_currentIndex == index)
        return;
    m_currentIndex = index;
    Q_EMIT changed();
}

void PresetLibrary::setSelectedFolder(std::optional<QString> folder)
{
    if (m_selectedFolder == folder)
        return;
    m_selectedFolder = std::move(folder);
    Q_EMIT changed();
}
