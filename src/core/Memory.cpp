#include "core/Memory.h"

#include <climits>
#include <cstdlib> // defines __GLIBC__ on glibc
#include <fstream>
#include <sstream>
#include <string>
#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <unistd.h>
#endif
#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <psapi.h>
#elif defined(__unix__) || defined(__APPLE__)
#include <sys/resource.h>
#endif

namespace vm {

void TuneMemory(char** argv)
{
#if defined(__GLIBC__) && defined(__linux__)
    if (argv && std::getenv("GLIBC_TUNABLES") == nullptr &&
        setenv("GLIBC_TUNABLES", "glibc.malloc.hugetlb=1", 1) == 0) {
        execv("/proc/self/exe", argv);
        // Not restarted: carry on with ordinary pages.
    }
    mallopt(M_MMAP_MAX, 0);             // every block from the heap, so freed blocks are reused
    mallopt(M_TRIM_THRESHOLD, INT_MAX); // and not returned to the system between steps
#else
    (void)argv;
#endif
}

long long PeakMemoryBytes()
{
#if defined(__linux__)
    // The high-water mark of this program image only: the resource usage
    // figure would also count the process it was started from.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            std::istringstream fields(line.substr(6));
            long long kb = -1;
            if (fields >> kb && kb >= 0)
                return kb * 1024;
        }
    return -1;
#elif defined(_WIN32)
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return static_cast<long long>(counters.PeakWorkingSetSize);
    return -1;
#elif defined(__APPLE__)
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<long long>(usage.ru_maxrss) : -1; // bytes here
#elif defined(__unix__)
    rusage usage{};
    return getrusage(RUSAGE_SELF, &usage) == 0 ? static_cast<long long>(usage.ru_maxrss) * 1024 : -1;
#else
    return -1;
#endif
}

} // namespace vm
