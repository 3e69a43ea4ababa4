#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <coroutine>
#include <functional>
#include <vector>

// A source of time and delayed tasks. Widgets that wait (notices, the splash)
// take one so that tests can drive time by hand.
class Scheduler {
public:
    using TaskId = quint64;
    virtual ~Scheduler() = default;

    // Milliseconds on a monotonic clock.
    virtual qint64 nowMs() const = 0;
    // Runs `task` once after `delay`, unless cancelled or `context` is gone.
    virtual TaskId schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> task) = 0;
    virtual void cancel(TaskId id) = 0;

    // The scheduler over the event loop's timers.
    static Scheduler& system();
};

// Timers of the event loop.
class SystemScheduler : public Scheduler {
public:
    SystemScheduler();
    ~SystemScheduler() override;
    qint64 nowMs() const override;
    TaskId schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> task) override;
    void cancel(TaskId id) override;

private:
    QElapsedTimer m_clock;
    TaskId m_nextId = 1;
    QHash<TaskId, QPointer<QObject>> m_timers;
};

// Time that moves only when advance() is called; due tasks run in due order.
class ManualScheduler : public Scheduler {
public:
    qint64 nowMs() const override { return m_now; }
    TaskId schedule(std::chrono::milliseconds delay, QObject* context, std::function<void()> task) override;
    void cancel(TaskId id) override;
    void advance(std::chrono::milliseconds by);
    int pendingTasks() const { return int(m_tasks.size()); }

private:
    struct Task {
        TaskId id;
        qint64 due;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> run;
    };
    qint64 m_now = 0;
    TaskId m_nextId = 1;
    std::vector<Task> m_tasks;
};

// Waits of coroutines on a Scheduler, so that timed sequences read as one
// function and tests still drive their time by hand:
//
//     if (!co_await waits.sleep(130ms))
//         co_return; // cancelled
//
// A wait resumes its coroutine from a task of the scheduler and gives true.
// cancelAll() (also run at destruction) ends every pending wait at once with
// false, and every later one too: no coroutine is left suspended, so none
// leaks and none runs a step after it.
class ScheduledWaits {
public:
    explicit ScheduledWaits(Scheduler& scheduler) : m_scheduler(scheduler) {}
    ~ScheduledWaits() { cancelAll(); }
    ScheduledWaits(const ScheduledWaits&) = delete;
    ScheduledWaits& operator=(const ScheduledWaits&) = delete;

    class Sleep {
    public:
        bool await_ready() const noexcept { return m_waits.m_cancelled; }
        void await_suspend(std::coroutine_handle<> handle) { m_waits.suspend(*this, handle); }
        // True when the time has come, false when cancelled.
        bool await_resume() const noexcept { return m_ran; }

    private:
        friend class ScheduledWaits;
        Sleep(ScheduledWaits& waits, std::chrono::milliseconds delay) : m_waits(waits), m_delay(delay) {}
        ScheduledWaits& m_waits;
        std::chrono::milliseconds m_delay;
        bool m_ran = false;
    };

    // Waits `delay` on the scheduler (0 ms: until the event loop comes round).
    Sleep sleep(std::chrono::milliseconds delay) { return Sleep(*this, delay); }
    // Ends every wait, pending and later, with false.
    void cancelAll();
    bool isCancelled() const { return m_cancelled; }
    int pendingWaits() const { return int(m_pending.size()); }

private:
    struct Pending {
        quint64 key;
        Scheduler::TaskId task;
        std::coroutine_handle<> handle;
        Sleep* sleep;
    };
    void suspend(Sleep& sleep, std::coroutine_handle<> handle);
    void resume(quint64 key, bool ran);

    Scheduler& m_scheduler;
    std::vector<Pending> m_pending;
    quint64 m_nextKey = 1;
    bool m_cancelled = false;
};
