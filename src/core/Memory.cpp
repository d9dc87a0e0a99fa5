#include "core/Memory.h"

#include <climits>
#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <unistd.h>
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

} // namespace vm
