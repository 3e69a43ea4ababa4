#pragma once

#include "core/result.h"
#include "models/preset_item.h"
#include "services/scene_settings.h"

#include <QObject>
#include <QString>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class PreferenceStore;
class PresetListStorage;

// The one user of the preference store: loads the stored settings (scene,
// settings for new markers, keep-screen-on, presets, the templates flag) and
// writes them. The store is opened, read and written on a worker thread of
// its own, one step at a time in the order asked; the thread that asks never
// waits for the disk, except where it says so (waitForLoad(),
// saveSceneAndWait(), waitForWrites(), and the destructor, which finishes
// every pending write before the store closes). Outcomes come back on the
// thread this object lives on.
class SettingsService : public QObject {
    Q_OBJECT
public:
    SettingsService(QString preferencesFolder, QString documentsFolder, QObject* parent = nullptr);
    ~SettingsService() override;
    SettingsService(const SettingsService&) = delete;
    SettingsService& operator=(const SettingsService&) = delete;

    // ---- start-up
    // Opens the store and reads everything (see readStoredSettings()) on the
    // worker; once, later calls do nothing.
    void startLoad();
    // What the load read, waiting for it (and starting it) when needed.
    const StoredSettings& waitForLoad();
    // What must not be written over, once the load has been applied
    // (applyStoredSettings()); every later scene save goes by it.
    void setHeld(HeldStoredValues held);

    // ---- writes, each after the ones asked before it
    // Writes the scene (writeSceneSettings()) and waits for it: the scene is
    // saved when the user asks and as the program closes, and what follows
    // (the notice, the unsaved-changes flag) goes by the outcome. A failure
    // is also logged with its reason.
    Result<SceneSave> saveSceneAndWait(SceneValues values);
    // Writes the preset list (PresetListStorage::write()), and the templates
    // flag with it when `markTemplatesAdded`. A failure is announced with
    // presetsWriteFailed() (and logged with its reason).
    void savePresets(std::vector<PresetItem> presets, bool markTemplatesAdded = false);
    // Writes the display picked for the presentation beside the editor
    // (writePresentationScreen()). A failure is announced with
    // presentationScreenWriteFailed() (and logged with its reason).
    void savePresentationScreen(QString name);
    // Waits until every write asked for so far is on disk (or has failed).
    void waitForWrites();

Q_SIGNALS:
    void presetsWriteFailed(const QString& error);
    void presentationScreenWriteFailed(const QString& error);

private:
    using Task = std::function<void()>;
    // Queues `task` for the worker, starting the worker when needed.
    void post(Task task);
    void runWorker();
    // Runs `work` on this object's thread, unless this object is gone.
    void deliver(std::function<void()> work);

    QString m_preferencesFolder;
    QString m_documentsFolder;
    // Used on the worker only.
    std::unique_ptr<PreferenceStore> m_store;
    std::unique_ptr<PresetListStorage> m_presetStorage;
    HeldStoredValues m_held;

    // The load's result, written by the worker before m_loadDone is set.
    StoredSettings m_stored;
    bool m_loadStarted = false;

    std::thread m_worker;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Task> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    bool m_loadDone = false;
};
