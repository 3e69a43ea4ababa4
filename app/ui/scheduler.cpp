/*
 * Runs delayed tasks on Qt timers or on a clock moved by hand, and resumes coroutines that wait on
 * either. ScheduledWaits pairs each suspended coroutine with one scheduler task under a key of its
 * own. Whichever comes first, the task or cancelAll(), removes that entry and resumes the handle,
 * so no handle is resumed twice for one wait.
 */
#include "ui/scheduler.h"

#include <QTimer>
#include <algorithm>

Scheduler& Scheduler::system()
{
    static SystemScheduler instance;
    return instance;
}

SystemScheduler::SystemScheduler()
{
    m_clock.start();
}

SystemScheduler::~SystemScheduler() = default;

qint64 SystemScheduler::nowMs() const
{
    return m_clock.elapsed();
}

Scheduler::TaskId SystemScheduler::schedule(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> task)
{
    const TaskId id = m_nextId++;
    // As a child of `context` the timer dies with it, and the task is dropped unrun.
    auto* timer = new QTimer(context);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, timer, [this, id, timer, task = std::move(task)] {
        // Forgotten before the task runs, so a task that cancels its own id does not delete the
        // timer that is calling it.
        m_timers.remove(id);
        timer->deleteLater();
        task();
    });
    QObject::connect(timer, &QObject::destroyed, [this, id] { m_timers.remove(id); });
    m_timers.insert(id, timer);
    timer->start(delay);
    return id;
}

void SystemScheduler::cancel(TaskId id)
{
    if (QPointer<QObject> timer = m_timers.take(id))
        delete timer.data();
}

Scheduler::TaskId ManualScheduler::schedule(std::chrono::milliseconds delay, QObject* context,
                                            std::function<void()> task)
{
    const TaskId id = m_nextId++;
    // hasContext tells a context that has died from one never given: the QPointer is null in both
    // cases.
    m_tasks.push_back({id, m_now + delay.count(), context, context != nullptr, std::move(task)});
    return id;
}

void ManualScheduler::cancel(TaskId id)
{
    std::erase_if(m_tasks, [id](const Task& t) { return t.id == id; });
}

void ManualScheduler::advance(std::chrono::milliseconds by)
{
    const qint64 target = m_now + by.count();
    for (;;) {
        // Searched afresh each round, as a task may add others: in advance(100ms) from 0, a task
        // due at 30 that schedules 50 ms more sees that one run at 80. Equal due times run in
        // order of id.
        auto next = std::min_element(m_tasks.begin(), m_tasks.end(), [](const Task& a, const Task& b) {
            return a.due != b.due ? a.due < b.due : a.id < b.id;
        });
        if (next == m_tasks.end() || next->due > target)
            break;
        Task task = std::move(*next);
        m_tasks.erase(next);
        m_now = std::max(m_now, task.due);
        if (task.hasContext && !task.context)
            continue;
        task.run();
    }
    m_now = target;
}

void ScheduledWaits::suspend(Sleep& sleep, std::coroutine_handle<> handle)
{
    const quint64 key = m_nextKey++;
    // No context: the waits cancel their tasks themselves, before they go.
    const Scheduler::TaskId task =
        m_scheduler.schedule(sleep.m_delay, nullptr, [this, key] { resume(key, true); });
    m_pending.push_back({key, task, handle, &sleep});
}

void ScheduledWaits::resume(quint64 key, bool ran)
{
    const auto found =
        std::find_if(m_pending.begin(), m_pending.end(), [key](const Pending& p) { return p.key == key; });
    if (found == m_pending.end())
        return;
    // Copied and erased first, since the resumed coroutine may sleep again and change m_pending.
    // m_ran is written before the resume because the Sleep may be gone after it.
    const Pending pending = *found;
    m_pending.erase(found);
    pending.sleep->m_ran = ran;
    pending.handle.resume();
}

void ScheduledWaits::cancelAll()
{
    m_cancelled = true;
    // A resumed coroutine ends (its later waits give false at once), and
    // may end others by that; take them one at a time.
    while (!m_pending.empty()) {
        const Pending pending = m_pending.front();
        m_scheduler.cancel(pending.task);
        resume(pending.key, false);
    }
}
