#pragma once

#include "models/preset_item.h"

#include <QObject>
#include <QString>
#include <optional>
#include <vector>

// The presets beside the editing document: the list, the preset applied or
// looked at last, the folder chosen last, and whether the stored list has
// been read. Announces every change with changed().
class PresetLibrary : public QObject {
    Q_OBJECT
public:
    explicit PresetLibrary(QObject* parent = nullptr) : QObject(parent) {}

    const std::vector<PresetItem>& presets() const { return m_presets; }
    // True once the stored preset list has been read (or there was none);
    // until then nothing may write the preset list back.
    bool isLoaded() const { return m_loaded; }
    std::optional<int> currentIndex() const { return m_currentIndex; }
    const std::optional<QString>& selectedFolder() const { return m_selectedFolder; }

    // The stored list has been read: it becomes the list.
    void load(std::vector<PresetItem> presets);
    // There is no stored list: the (empty) list may be written.
    void markLoaded();
    // Replaces the list; the current preset stays as it is.
    void setPresets(std::vector<PresetItem> presets);
    void setCurrentIndex(std::optional<int> index);
    void setSelectedFolder(std::optional<QString> folder);

Q_SIGNALS:
    void changed();

private:
    std::vector<PresetItem> m_presets;
    bool m_loaded = false;
    std::optional<int> m_currentIndex;
    std::optional<QString> m_selectedFolder;
};
