#pragma once

namespace vm {

// Memory settings for the program's maps. Call first thing in main, before
// any thread starts.
//
// - Freed maps stay in the process for the next map, instead of each block
//   over 32 MB being handed back to the system and its pages faulted in again
//   (glibc).
// - The heap is grown once (a quarter of the machine's memory, at most
//   1.5 GB, only reserved) and all of it, and every map of a few megabytes
//   beyond it, asks for transparent huge pages where the system offers them
//   on request (Linux): the generators jump around maps of 10 to 90 MB and
//   their lists, and 4 KB pages cost them time in page walks and page faults.
void TuneMemory();

} // namespace vm
