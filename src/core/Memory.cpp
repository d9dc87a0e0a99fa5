#include "core/Memory.h"

#include "core/Platform.h"

#include <opencv2/core/mat.hpp>

namespace vm {

namespace {

// Maps of a few megabytes and more go on huge pages where the system offers
// them: the generators jump around maps of 10 to 90 MB, and with 4 KB pages
// they spend much of their time in page walks and page faults. Everything
// else is the plain allocator's: it frees what it allocated.
class HugePageAllocator final : public cv::MatAllocator {
public:
    static constexpr std::size_t kLargeBytes = std::size_t(4) << 20;

    cv::UMatData* allocate(int dims, const int* sizes, int type, void* data, size_t* step, cv::AccessFlag flags,
                           cv::UMatUsageFlags usage) const override
    {
        cv::UMatData* u = plain()->allocate(dims, sizes, type, data, step, flags, usage);
        if (u != nullptr && data == nullptr && u->size >= kLargeBytes)
            AdviseHugePages(u->data, u->size);
        return u;
    }
    bool allocate(cv::UMatData* u, cv::AccessFlag flags, cv::UMatUsageFlags usage) const override
    {
        return plain()->allocate(u, flags, usage);
    }
    void deallocate(cv::UMatData* u) const override { plain()->deallocate(u); }

private:
    static const cv::MatAllocator* plain() { return cv::Mat::getStdAllocator(); }
};

} // namespace

void TuneMemory()
{
    KeepFreedMemory();
    // The whole heap of a run at the working size on huge pages: its vectors
    // and lists are walked as often as its maps.
    ReserveHugePageHeap(static_cast<std::size_t>(MachineMemoryBytes() / 4));
    static HugePageAllocator allocator;
    cv::Mat::setDefaultAllocator(&allocator);
}

} // namespace vm
