#include "ui/scheduler.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Waits 100 ms, then 0 ms, then 50 ms, noting each step and how each wait
// ended.
QCoro::Task<> steps(ScheduledWaits& waits, ManualScheduler& clock, QStringList& log)
{
    for (const std::chrono::milliseconds delay : {100ms, 0ms, 50ms}) {
        const bool ran = co_await waits.sleep(delay);
        log << QStringLiteral("%1:%2").arg(clock.nowMs()).arg(ran ? "ran" : "cancelled");
        if (!ran)
            co_return;
    }
    log << QStringLiteral("done");
}

} // namespace

TEST(ScheduledWaits, ResumeFromTheSchedulerInTimeOrder)
{
    ManualScheduler clock;
    ScheduledWaits waits(clock);
    QStringList log;
    steps(waits, clock, log);
    EXPECT_TRUE(log.isEmpty()) << "nothing runs before its time";
    EXPECT_EQ(waits.pendingWaits(), 1);
    clock.advance(99ms);
    EXPECT_TRUE(log.isEmpty());
    clock.advance(1ms);
    EXPECT_EQ(log, (QStringList{"100:ran", "100:ran"})) << "a 0 ms wait is due at once";
    clock.advance(60ms);
    EXPECT_EQ(log, (QStringList{"100:ran", "100:ran", "150:ran", "done"}));
    EXPECT_EQ(waits.pendingWaits(), 0);
    EXPECT_EQ(clock.pendingTasks(), 0);
}

// Cancelled, every sequence ends at its wait, no task stays with the
// scheduler, and a wait asked for later ends at once.
TEST(ScheduledWaits, CancellingEndsEveryWaitNowAndLater)
{
    ManualScheduler clock;
    QStringList log;
    {
        ScheduledWaits waits(clock);
        steps(waits, clock, log);
        steps(waits, clock, log);
        clock.advance(100ms);
        EXPECT_EQ(waits.pendingWaits(), 2);
        waits.cancelAll();
        EXPECT_EQ(log,
                  (QStringList{"100:ran", "100:ran", "100:ran", "100:ran", "100:cancelled", "100:cancelled"}));
        EXPECT_EQ(clock.pendingTasks(), 0);
        log.clear();
        steps(waits, clock, log);
        EXPECT_EQ(log, QStringList{"100:cancelled"});

        // Destroyed with a wait pending: that one ends too.
        log.clear();
    }
    ScheduledWaits* waits = new ScheduledWaits(clock);
    steps(*waits, clock, log);
    delete waits;
    EXPECT_EQ(log, QStringList{"100:cancelled"});
    clock.advance(1000ms);
    EXPECT_EQ(log, QStringList{"100:cancelled"});
}
