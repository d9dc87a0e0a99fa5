/*
 * Spreads indexed work over threads. Bands and jobs are both reduced to numbered tasks that
 * workers take from one atomic counter, so a slow task does not hold up the others. Threads are
 * created for each call and joined before it returns, which lets task bodies refer to the caller's
 * locals.
 */
#include "relief/RowBands.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace vm {

int WorkerCount()
{
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound.
    const unsigned n = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(n, 1u, 16u));
}

namespace {

// Runs task(index, worker) for index 0..count-1 on up to WorkerCount()
// threads (the calling thread is worker 0); the first exception is rethrown
// here.
void RunIndexed(int count, const std::function<void(int, int)>& task)
{
    if (count <= 0)
        return;
    const int workers = std::min(WorkerCount(), count);
    std::atomic<int> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    auto work = [&](int worker) {
        for (;;) {
            const int i = next.fetch_add(1);
            if (i >= count)
                return;
            try {
                task(i, worker);
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (!failure)
                    failure = std::current_exception();
                // Exhausts the counter so that no new task starts; tasks already running still
                // finish.
                next.store(count);
                return;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < workers; ++t)
        threads.emplace_back(work, t);
    // work catches a task's exceptions itself, so the joins below are still reached.
    work(0);
    for (std::thread& t : threads)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace

void ForRowBands(int rows, int bandRows, const std::function<void(int, int)>& body)
{
    if (rows <= 0)
        return;
    bandRows = std::max(1, bandRows);
    // Rounds up: 100 rows in bands of 32 give 4 bands, the last covering 96..99.
    const int bands = (rows + bandRows - 1) / bandRows;
    RunIndexed(bands, [&](int b, int) { body(b * bandRows, std::min(rows, (b + 1) * bandRows)); });
}

void ForRowBandsPerWorker(int rows, int bandRows, const std::function<void(int, int, int)>& body)
{
    if (rows <= 0)
        return;
    bandRows = std::max(1, bandRows);
    const int bands = (rows + bandRows - 1) / bandRows;
    RunIndexed(bands, [&](int b, int worker) { body(b * bandRows, std::min(rows, (b + 1) * bandRows), worker); });
}

void RunJobs(const std::vector<std::function<void()>>& jobs)
{
    RunIndexed(static_cast<int>(jobs.size()), [&](int i, int) { jobs[i](); });
}

} // namespace vm
