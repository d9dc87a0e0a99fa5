#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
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

// Grows the heap by up to bytes at once and asks for huge pages on all of it
// (Linux with glibc, after KeepFreedMemory), so every block later carved from
// it gets them, not only the maps; nothing elsewhere. The pages are taken only
// when first written.
void ReserveHugePageHeap(std::size_t bytes);

// Points the standard error stream (descriptor 2) at the null device and
// returns a descriptor of where it went, for RestoreStandardError; -1 when it
// could not be moved.
int SilenceStandardError();
void RestoreStandardError(int saved);

// The few file operations the export needs beyond std::filesystem: swapping
// two folders in one step, replacing a file by renaming over it, an exclusive
// lock that dies with its process, and telling a full disk from other write
// failures.
enum class ExchangeResult {
    Done,        // a and b swapped names in one step
    Unsupported, // this system or file system cannot; nothing was changed
    Failed,      // it can, but this swap failed; nothing was changed
};

// Swaps the names of a and b (files, folders or links; both must exist) in
// one atomic step: renameat2 with RENAME_EXCHANGE on Linux, renamex_np with
// RENAME_SWAP on macOS. Unsupported everywhere else.
ExchangeResult ExchangePaths(const std::string& a, const std::string& b);

// Renames the file from to to, replacing a file already at to in one step
// (rename on POSIX, MoveFileEx with MOVEFILE_REPLACE_EXISTING on Windows).
bool RenameReplacing(const std::string& from, const std::string& to);

// An exclusive lock on a file, held until the object goes or its process
// ends in any way (flock on POSIX, LockFileEx on Windows): a lock file left
// by a killed process is simply taken again. The file is removed when the
// lock is released.
class FileLock {
public:
    enum class Status { Taken, Busy, Unavailable };

    // Creates path if needed and takes its lock without waiting. Busy: another
    // holder has it. Unavailable: the file cannot be created or locked here (a
    // read-only folder, a file system without locks).
    static std::unique_ptr<FileLock> Take(const std::string& path, Status& status);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

private:
    FileLock(std::string path, long long handle) : path_(std::move(path)), handle_(handle) {}
    std::string path_;
    long long handle_; // file descriptor or HANDLE
};

// True when the file system holding path has (almost) no room left for this
// user, which is what a write that failed part way leaves behind on a full
// disk.
bool DiskIsFull(const std::string& path);

} // namespace vm
