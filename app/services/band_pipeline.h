#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Runs the bands of a picture through worker threads and hands the results
// back in order: each of `threads` workers makes its own state with
// `makeWorker` (on its own thread), then takes the next band index and calls
// `produce(worker, index)`; the calling thread passes each result to
// `consume(index, result)` in index order, as soon as it and every earlier one
// are there. At most `ahead` results are produced beyond the one consumed, so
// memory stays bounded whatever the number of bands. Stops early, returning
// false, when `consume` returns false; the first exception a worker throws
// stops the others and is rethrown here once every worker has ended.
template <typename Worker, typename Output>
bool runBandsInOrder(int count, int threads, int ahead, const std::function<std::unique_ptr<Worker>()>& makeWorker,
                     const std::function<Output(Worker&, int)>& produce,
                     const std::function<bool(int, Output&)>& consume)
{
    if (count <= 0)
        return true;
    std::mutex mutex;
    std::condition_variable changed;
    std::map<int, Output> ready;
    int next = 0;
    int consumed = 0;
    bool stopped = false;
    std::exception_ptr failure;

    auto fail = [&](std::exception_ptr error) {
        std::lock_guard<std::mutex> lock(mutex);
        if (!failure)
            failure = error;
        stopped = true;
        changed.notify_all();
    };
    auto work = [&] {
        std::unique_ptr<Worker> worker;
        try {
            worker = makeWorker();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        for (;;) {
            int index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [&] { return stopped || next >= count || next < consumed + ahead; });
                if (stopped || next >= count)
                    return;
                index = next++;
            }
            try {
                Output output = produce(*worker, index);
                std::lock_guard<std::mutex> lock(mutex);
                ready.emplace(index, std::move(output));
                changed.notify_all();
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    };

    std::vector<std::thread> workers;
    try {
        for (int t = 0; t < std::max(threads, 1); ++t)
            workers.emplace_back(work);
    } catch (...) {
        // A thread that cannot start leaves the work to those that did.
        if (workers.empty())
            fail(std::current_exception());
    }

    bool complete = true;
    while (consumed < count) {
        Output output;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return stopped || ready.count(consumed) > 0; });
            if (stopped) {
                complete = false;
                break;
            }
            auto found = ready.find(consumed);
            output = std::move(found->second);
            ready.erase(found);
        }
        const bool go = consume(consumed, output);
        std::lock_guard<std::mutex> lock(mutex);
        ++consumed;
        if (!go) {
            stopped = true;
            complete = false;
        }
        changed.notify_all();
        if (!go)
            break;
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        stopped = true;
        changed.notify_all();
    }
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
    return complete;
}
