#pragma once

// Reports the time from the moment the benchmark started this process (its
// CLOCK_MONOTONIC reading in QB_BENCH_T0_NS) to now, as "first-frame-ms <x>".

#include <cstdio>
#include <cstdlib>
#include <ctime>

inline void reportFirstFrame()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const char* start = std::getenv("QB_BENCH_T0_NS");
    if (!start)
        return;
    const long long t0 = std::atoll(start);
    const long long t1 = static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
    std::printf("first-frame-ms %.3f\n", double(t1 - t0) / 1e6);
    std::fflush(stdout);
}
