#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// What the operating system tells or does for the program. Every call that
// differs between Linux (or another POSIX system) and Windows lives in
// Platform.cpp; the rest of the engine is the same everywhere.
namespace vm {

// The running program's own file, absolute; empty when the system does not say.
std::string ExecutablePath();

// The user's Documents folder as the system knows it, following a folder the
// user has moved (to OneDrive, for example); empty where there is no such
// setting (everywhere but Windows) or it cannot be read.
std::string DocumentsFolder();

// The most memory this process has held at once since it started, in bytes;
// -1 where the system does not say.
long long PeakMemoryBytes();

// Memory the machine has, in bytes; 0 when it cannot be told.
std::uint64_t MachineMemoryBytes();

// Keeps freed heap blocks in the process for the next map instead of handing
// them back to the system (glibc only; nothing elsewhere).
void KeepFreedMemory();

// Asks for huge pages for the whole pages inside [data, data + bytes) where
// the system offers them on request (Linux transparent huge pages); nothing
// elsewhere.
void AdviseHugePages(void* data, std::size_t bytes);

// Points the standard error stream (descriptor 2) at the null device and
// returns a descriptor of where it went, for RestoreStandardError; -1 when it
// could not be moved.
int SilenceStandardError();
void RestoreStandardError(int saved);

} // namespace vm
