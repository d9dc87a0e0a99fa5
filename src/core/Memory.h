#pragma once

namespace vm {

// Memory settings for the program's maps. Call first thing in main, before
// any thread starts.
//
// - Freed maps stay in the process for the next map, instead of each block
//   over 32 MB being handed back to the system and its pages faulted in again
//   (glibc).
// - Maps of a few megabytes and more are allocated on transparent huge pages
//   where the system offers them on request (Linux): the generators jump
//   around maps of 10 to 90 MB, and 4 KB pages cost them time in page walks
//   and page faults.
void TuneMemory();

} // namespace vm
