#pragma once

namespace vm {

// Memory settings for the program's map-sized blocks, on glibc (Linux); no
// effect elsewhere. Call first thing in main, before any thread starts.
//
// - Freed maps stay in the process for the next map, instead of each block
//   over 32 MB being handed back to the system and its pages faulted in again.
// - Maps live on transparent huge pages where the system offers them on
//   request: the generators jump around maps of 10 to 90 MB, and 4 KB pages
//   cost them a third of their time in page walks and page faults. The C
//   library takes this setting only at start-up, so when it is not set yet
//   the program sets it and starts itself again with the same arguments
//   (GLIBC_TUNABLES; a value the user has set is left alone).
void TuneMemory(char** argv);

// The most memory this process has held at once since it started (or since
// TuneMemory started it again), in bytes; -1 where the system does not say.
long long PeakMemoryBytes();

} // namespace vm
