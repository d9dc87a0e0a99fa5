#pragma once
// The few file operations the export needs from the operating system beyond
// std::filesystem: swapping two folders in one step, replacing a file by
// renaming over it, an exclusive lock that dies with its process, and telling
// a full disk from other write failures.
#include <memory>
#include <string>

namespace vm {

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
