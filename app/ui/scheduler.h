#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <chrono>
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
