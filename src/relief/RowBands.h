#pragma once
#include <functional>
#include <vector>

namespace vm {

// Number of threads the map loops spread over: the machine's cores, at least 1.
int WorkerCount();

// Calls body(y0, y1) for consecutive bands [y0, y1) covering rows [0, rows),
// spread over WorkerCount() threads, and returns when every band is done.
// Bands are handed out in order from a shared counter; bodies must only write
// their own rows (or their own per-band results).
void ForRowBands(int rows, int bandRows, const std::function<void(int, int)>& body);
// The same, also passing the number (0 .. WorkerCount() - 1) of the thread
// running the band, so that each thread can keep its own working state.
void ForRowBandsPerWorker(int rows, int bandRows, const std::function<void(int, int, int)>& body);

// Runs the jobs, at most WorkerCount() at a time, and returns when all are done.
void RunJobs(const std::vector<std::function<void()>>& jobs);

} // namespace vm
