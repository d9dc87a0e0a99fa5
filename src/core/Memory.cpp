#include "core/Memory.h"

#include <climits>
#include <cstdlib> // defines __GLIBC__ on glibc
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vm {

void KeepFreedMapMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);             // every block from the heap, so freed blocks are reused
    mallopt(M_TRIM_THRESHOLD, INT_MAX); // and not returned to the system between steps
#endif
}

} // namespace vm
