/*
 * Runs store work as closures on one worker thread, in the order they were posted. m_mutex guards
 * the queue, the busy and stop flags and the load result; m_wake rouses the worker, while m_idle
 * rouses callers waiting for an empty queue or a finished load. m_held has no lock because only
 * queued tasks touch it, so setHeld() has to be posted before the saves that should respect it.
 */
#include "services/settings_service.h"

#include "services/preference_store.h"
#include "services/preset_list_storage.h"
#include "services/shell_log.h"

#include <QMetaObject>
#include <QPointer>

SettingsService::SettingsService(QString preferencesFolder, QString documentsFolder, QObject* parent)
    : QObject(parent), m_preferencesFolder(std::move(preferencesFolder)),
      m_documentsFolder(std::move(documentsFolder)),
      m_store(std::make_unique<PreferenceStore>(m_preferencesFolder)),
      m_presetStorage(std::make_unique<PresetListStorage>())
{
}

// The flag is set under the mutex so the worker cannot miss it between testing its condition and
// going to sleep. Joining here, before the members are destroyed, keeps m_store and m_held alive
// for the last tasks.
SettingsService::~SettingsService()
{
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    // The worker finishes every queued write first.
    if (m_worker.joinable())
        m_worker.join();
}

void SettingsService::post(Task task)
{
    {
        std::unique_lock lock(m_mutex);
        m_tasks.push_back(std::move(task));
        if (!m_worker.joinable())
            m_worker = std::thread([this] { runWorker(); });
    }
    m_wake.notify_one();
}

void SettingsService::runWorker()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        if (m_tasks.empty())
            break; // stopping, nothing left
        Task task = std::move(m_tasks.front());
        m_tasks.pop_front();
        // The running task has already left the queue, so with a single write pending m_tasks is
        // empty during the whole write; m_busy tells waiters it is unfinished.
        m_busy = true;
        // Tasks run unlocked: post() stays quick during disk work, and the load task takes this
        // non-recursive mutex itself.
        lock.unlock();
        task();
        lock.lock();
        m_busy = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
    m_idle.notify_all();
}

void SettingsService::deliver(std::function<void()> work)
{
    // Queued to this object: dropped when it is gone by then.
    QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

// Must not be called from a task: m_busy would stay true and the wait would never end.
void SettingsService::waitForWrites()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_tasks.empty() && !m_busy; });
}

void SettingsService::startLoad()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    post([this] {
        StoredSettings stored = readStoredSettings(*m_store, m_presetStorage.get());
        {
            std::unique_lock lock(m_mutex);
            m_stored = std::move(stored);
            m_loadDone = true;
        }
        // Wakes waitForLoad() as soon as the result is in place, even if more tasks are queued
        // behind the load.
        m_idle.notify_all();
    });
}

const StoredSettings& SettingsService::waitForLoad()
{
    startLoad();
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_loadDone; });
    return m_stored;
}

void SettingsService::setHeld(HeldStoredValues held)
{
    post([this, held = std::move(held)]() mutable { m_held = std::move(held); });
}

Result<SceneSave> SettingsService::saveSceneAndWait(SceneValues values)
{
    // Shared because std::function needs a copyable closure; the task fills the same result that
    // is read after the wait.
    auto saved = std::make_shared<Result<SceneSave>>();
    post([this, values = std::move(values), saved] {
        *saved = writeSceneSettings(*m_store, values, m_documentsFolder, &m_held);
    });
    waitForWrites();
    if (!saved->ok())
        qCWarning(lcSettings).noquote() << "the scene could not be saved:" << saved->error();
    return *saved;
}

void SettingsService::savePresets(std::vector<PresetItem> presets, bool markTemplatesAdded)
{
    post([this, presets = std::move(presets), markTemplatesAdded] {
        const Status written = m_presetStorage->write(*m_store, presets, markTemplatesAdded);
        if (!written.ok()) {
            qCWarning(lcSettings).noquote() << "the preset list could not be saved:" << written.error();
            // This runs on the worker, so the signal is handed to the object's own thread with a
            // copy of the error.
            deliver([this, error = written.error()] { Q_EMIT presetsWriteFailed(error); });
        }
    });
}

void SettingsService::savePresentationScreen(QString name)
{
    post([this, name = std::move(name)] {
        const Status written = writePresentationScreen(*m_store, name);
        if (!written.ok()) {
            qCWarning(lcSettings).noquote() << "the presentation display could not be saved:" << written.error();
            deliver([this, error = written.error()] { Q_EMIT presentationScreenWriteFailed(error); });
        }
    });
}
