/*
 * Turns images into separately compressed bands of rows and back again. Both directions first size
 * their results and list every pair of map and band on the calling thread, then hand that list to
 * ForEachTask. Each task touches only its own band, so the workers share the result vectors
 * without a lock. Packing reports trouble by throwing; unpacking returns false for data that does
 * not fit its sizes.
 */
#include "project/MapPack.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace vm::project {

namespace {

// About 2 MB of a working-size colour map per band: enough bands to keep the
// cores busy, long enough for the compressor to find the repeats.
constexpr std::size_t kBandBytes = 2u << 20;

// Rows per band, at least 1 even when one row is larger than the band size. A map 5632 wide with 3
// bytes a pixel has rows of 16896 bytes, so 2097152 / 16896 gives 124 rows.
int bandRowsFor(const cv::Mat& map)
{
    const std::size_t rowBytes = map.cols * map.elemSize();
    return static_cast<int>(std::max<std::size_t>(1, kBandBytes / std::max<std::size_t>(1, rowBytes)));
}

} // namespace

std::size_t PackedMap::bytes() const
{
    std::size_t total = 0;
    for (const auto& band : bands)
        total += band.size();
    return total;
}

std::size_t PackedMap::rawBytes() const
{
    return empty() ? 0 : static_cast<std::size_t>(rows) * cols * CV_ELEM_SIZE(type);
}

void ForEachTask(std::size_t count, const std::function<void(std::size_t)>& job)
{
    // hardware_concurrency() may return 0 when the number is unknown, hence the floor of 1. No
    // tasks gives 0 threads, and the plain loop below then does nothing.
    const std::size_t threads =
        std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
    if (threads <= 1) {
        for (std::size_t i = 0; i < count; ++i)
            job(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    // An exception that leaves a thread's function ends the process, so the first one is kept here
    // and thrown again on the calling thread after every join.
    std::exception_ptr failure;
    std::mutex failureMutex;
    auto work = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            try {
                job(i);
            } catch (...) {
                const std::lock_guard<std::mutex> lock(failureMutex);
                if (!failure)
                    failure = std::current_exception();
                // Later fetches now get count or more, so no further job starts; jobs already
                // running still finish.
                next = count;
            }
        }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t)
        pool.emplace_back(work);
    // The caller works too, which is why the pool holds one thread fewer.
    work();
    for (auto& t : pool)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<PackedMap> PackMaps(const std::vector<const cv::Mat*>& maps)
{
    std::vector<PackedMap> packed(maps.size());
    std::vector<std::pair<std::size_t, int>> tasks; // map, band
    std::vector<cv::Mat> continuous(maps.size());
    for (std::size_t m = 0; m < maps.size(); ++m) {
        const cv::Mat& map = *maps[m];
        PackedMap& p = packed[m];
        if (map.empty())
            continue;
        // A band is compressed as one run of bytes, so its rows must lie without gaps. A
        // continuous map is only shared by header; others are copied.
        continuous[m] = map.isContinuous() ? map : map.clone();
        p.rows = map.rows;
        p.cols = map.cols;
        p.type = map.type();
        p.bandRows = bandRowsFor(map);
        // Rounded up: 2048 rows in bands of 124 make 17 bands, the last with 64 rows.
        p.bands.resize((map.rows + p.bandRows - 1) / p.bandRows);
        for (int b = 0; b < static_cast<int>(p.bands.size()); ++b)
            tasks.emplace_back(m, b);
    }
    ForEachTask(tasks.size(), [&](std::size_t t) {
        const auto [m, b] = tasks[t];
        PackedMap& p = packed[m];
        const cv::Mat& map = continuous[m];
        const int first = b * p.bandRows;
        const int rows = std::min(p.bandRows, p.rows - first);
        const uLong size = static_cast<uLong>(rows) * map.cols * map.elemSize();
        std::vector<unsigned char>& out = p.bands[b];
        // compressBound gives the worst case, so the output cannot run out of room; the surplus is
        // given back below.
        out.resize(compressBound(size));
        uLongf written = out.size();
        if (compress2(out.data(), &written, map.ptr<unsigned char>(first), size, Z_BEST_SPEED) != Z_OK)
            throw std::bad_alloc();
        out.resize(written);
        out.shrink_to_fit();
    });
    return packed;
}

bool UnpackMaps(const std::vector<const PackedMap*>& packed, std::vector<cv::Mat>& out)
{
    out.assign(packed.size(), cv::Mat());
    std::vector<std::pair<std::size_t, int>> tasks;
    for (std::size_t m = 0; m < packed.size(); ++m) {
        const PackedMap& p = *packed[m];
        if (p.empty())
            continue;
        // The sum is done in 64 bits because rows and bandRows may come from a file and could
        // overflow an int.
        if (p.rows < 0 || p.cols < 0 || p.bandRows <= 0 ||
            p.bands.size() != static_cast<std::size_t>((std::int64_t{p.rows} + p.bandRows - 1) / p.bandRows))
            return false;
        out[m].create(p.rows, p.cols, p.type);
        for (int b = 0; b < static_cast<int>(p.bands.size()); ++b)
            tasks.emplace_back(m, b);
    }
    std::atomic<bool> ok{true};
    ForEachTask(tasks.size(), [&](std::size_t t) {
        const auto [m, b] = tasks[t];
        const PackedMap& p = *packed[m];
        cv::Mat& map = out[m];
        const int first = b * p.bandRows;
        const int rows = std::min(p.bandRows, p.rows - first);
        const uLong size = static_cast<uLong>(rows) * map.cols * map.elemSize();
        uLongf written = size;
        const std::vector<unsigned char>& in = p.bands[b];
        // written goes in as the room and comes out as the bytes produced. A stream that ends
        // early can still return Z_OK, so the count is compared as well.
        if (uncompress(map.ptr<unsigned char>(first), &written, in.data(), in.size()) != Z_OK || written != size)
            ok = false;
    });
    return ok;
}

} // namespace vm::project
