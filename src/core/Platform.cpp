/*
 * Wraps the system calls behind one set of functions. The queries, memory settings and
 * standard-error functions are written twice, under _WIN32 and its #else; the export's file
 * operations follow and choose their branch inside each body. The memory functions depend on
 * order: KeepFreedMemory sets malloc's limits first, so that the block ReserveHugePageHeap
 * allocates, advises through AdviseHugePages and frees stays in the heap. SilenceStandardError
 * returns the descriptor that RestoreStandardError needs. Queries that fail return an empty
 * string, -1 or 0 instead of throwing a system error.
 */
#include "core/Platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib> // defines __GLIBC__ on glibc
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#if defined(_WIN32)
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <fcntl.h>
#include <io.h>
#include <knownfolders.h>
#include <psapi.h>
#include <shlobj.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif
#endif

namespace vm {

#if defined(_WIN32)

namespace {
// In the ANSI code page, the narrow encoding that the engine's paths use on
// Windows (as the C library's and OpenCV's file functions take them).
std::string Narrow(const wchar_t* text)
{
    // With length -1 the count includes the terminating zero: "abc" gives 4, an empty text 1 and a
    // failure 0, so the last two both end as an empty string.
    const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return std::string();
    std::string result(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, result.data(), n, nullptr, nullptr);
    result.pop_back(); // the terminating zero
    return result;
}
} // namespace

std::string ExecutablePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        // A path that does not fit is cut, and n then equals the buffer size. Only a smaller n
        // proves the path whole; otherwise the buffer doubles, from 260 to 520 characters and on.
        if (n < path.size()) {
            path.resize(n);
            return Narrow(path.c_str());
        }
        path.resize(path.size() * 2);
    }
}

std::string DocumentsFolder()
{
    PWSTR path = nullptr;
    std::string result;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_Documents, 0, nullptr, &path)))
        result = Narrow(path);
    // The caller must free this string even when the call failed; a null pointer is fine here.
    CoTaskMemFree(path);
    return result;
}

long long PeakMemoryBytes()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return static_cast<long long>(counters.PeakWorkingSetSize);
    return -1;
}

std::uint64_t MachineMemoryBytes()
{
    MEMORYSTATUSEX status;
    // The call fails unless the structure's size is filled in first.
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void KeepFreedMemory() {}

void AdviseHugePages(void*, std::size_t) {}

void ReserveHugePageHeap(std::size_t) {}

int SilenceStandardError()
{
    const int sink = _open("NUL", _O_WRONLY);
    const int saved = sink < 0 ? -1 : _dup(2);
    if (saved >= 0)
        _dup2(sink, 2);
    if (sink >= 0)
        _close(sink);
    return saved;
}

void RestoreStandardError(int saved)
{
    if (saved < 0)
        return;
    _dup2(saved, 2);
    _close(saved);
}

#else

std::string ExecutablePath()
{
    std::error_code ec;
#if defined(__linux__)
    const std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (!ec)
        return exe.string();
#endif
    return std::string();
}

std::string DocumentsFolder()
{
    return std::string();
}

long long PeakMemoryBytes()
{
#if defined(__linux__)
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) {
            // The field is in kilobytes after some blanks: "VmHWM:   2048 kB" yields 2048,
            // returned as 2097152 bytes.
            std::istringstream fields(line.substr(6));
            long long kb = -1;
            if (fields >> kb && kb >= 0)
                return kb * 1024;
        }
    return -1;
#else
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
#if defined(__APPLE__)
    return static_cast<long long>(usage.ru_maxrss); // bytes there
#else
    return static_cast<long long>(usage.ru_maxrss) * 1024;
#endif
#endif
}

std::uint64_t MachineMemoryBytes()
{
#if defined(_SC_PHYS_PAGES) && defined(_SC_PAGESIZE)
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Each factor is widened before the multiplication, because the product can exceed a 32-bit
    // long.
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

void KeepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);             // every block from the heap, so freed blocks are reused
    // mallopt takes an int, hence a limit just under 2 GB; the block of at most 1.5 GB that
    // ReserveHugePageHeap frees stays below it.
    mallopt(M_TRIM_THRESHOLD, INT_MAX); // and not returned to the system between steps
#endif
}

void AdviseHugePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    // The range shrinks inwards to 2 MB boundaries, so memory of neighbouring blocks is not
    // advised. 10 MB starting at address 5 MB become 6 to 14 MB; 2 MB starting at 3 MB contain no
    // whole huge page, and nothing is asked.
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only advice: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

void ReserveHugePageHeap(std::size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    // Kept by the heap when freed (no trimming below 2 GB), so the advice stays
    // on the pages the next blocks are carved from. Untouched, it costs no memory.
    bytes = std::min<std::size_t>(bytes, std::size_t(1536) << 20);
    // A refused size is halved and tried again, 1536 MB, 768, 384, 192, 96, and given up below 64
    // MB. An unknown machine memory arrives as 0 and skips the loop.
    for (; bytes >= (std::size_t(64) << 20); bytes /= 2) {
        void* block = std::malloc(bytes);
        if (block == nullptr)
            continue;
        AdviseHugePages(block, bytes);
        std::free(block);
        return;
    }
#else
    (void)bytes;
#endif
}

int SilenceStandardError()
{
    const int sink = open("/dev/null", O_WRONLY);
    // The old stream is duplicated before descriptor 2 is overwritten, or it could not be
    // restored. If that fails, nothing is redirected and the caller gets -1, which
    // RestoreStandardError ignores.
    const int saved = sink < 0 ? -1 : dup(2);
    if (saved >= 0)
        dup2(sink, 2);
    if (sink >= 0)
        close(sink);
    return saved;
}

void RestoreStandardError(int saved)
{
    if (saved < 0)
        return;
    dup2(saved, 2);
    close(saved);
}

#endif

// File operations of the export.

namespace fs = std::filesystem;

ExchangeResult ExchangePaths(const std::string& a, const std::string& b)
{
#if defined(__linux__) && defined(SYS_renameat2)
    // Through the system call itself: C libraries older than the call lack
    // its wrapper.
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return ExchangeResult::Done;
    const int e = errno;
    // ENOSYS comes from a kernel without the call, EINVAL from a file system that does not know
    // the flag. Other errors, such as a missing path, are a failure of this one swap.
    return e == EINVAL || e == ENOSYS || e == ENOTSUP || e == EOPNOTSUPP ? ExchangeResult::Unsupported
                                                                         : ExchangeResult::Failed;
#elif defined(__APPLE__)
    if (::renamex_np(a.c_str(), b.c_str(), RENAME_SWAP) == 0)
        return ExchangeResult::Done;
    const int e = errno;
    return e == EINVAL || e == ENOTSUP ? ExchangeResult::Unsupported : ExchangeResult::Failed;
#else
    (void)a;
    (void)b;
    return ExchangeResult::Unsupported;
#endif
}

bool RenameReplacing(const std::string& from, const std::string& to)
{
#if defined(_WIN32)
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails instead of becoming a copy;
    // rename likewise refuses to cross file systems. Both paths must lie on the same one.
    return ::MoveFileExW(fs::path(from).c_str(), fs::path(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return ::rename(from.c_str(), to.c_str()) == 0;
#endif
}

std::unique_ptr<FileLock> FileLock::Take(const std::string& path, Status& status)
{
#if defined(_WIN32)
    // Deleted when the last handle closes, so no lock file outlives its export;
    // while it is being deleted nobody can open it, which counts as busy.
    const HANDLE h = ::CreateFileW(fs::path(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD e = ::GetLastError();
        std::error_code ec;
        // Access denied can also mean a folder that may not be written to, so Busy is reported
        // only if the file exists. The error code is read first, before exists can overwrite it.
        status = (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) && fs::exists(path, ec)
                     ? Status::Busy
                     : Status::Unavailable;
        return nullptr;
    }
    // The zeroed offset and a length of 1 lock just the first byte. That is enough since each
    // taker asks for the same byte, and it may lie past the end of an empty file.
    OVERLAPPED whole{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD e = ::GetLastError();
        ::CloseHandle(h);
        status = e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING ? Status::Busy : Status::Unavailable;
        return nullptr;
    }
    status = Status::Taken;
    return std::unique_ptr<FileLock>(new FileLock(path, reinterpret_cast<long long>(h)));
#else
    // The holder removes the file as it lets go; whoever opened it just then
    // holds a lock on a file nobody else can find, so it tries again.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // A flock belongs to the open file, which child processes would share; O_CLOEXEC keeps a
        // program started meanwhile from holding the lock on.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) {
            status = Status::Unavailable;
            return nullptr;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int e = errno;
            ::close(fd);
            status = e == EWOULDBLOCK ? Status::Busy : Status::Unavailable;
            return nullptr;
        }
        struct stat held {};
        struct stat named {};
        // The lock counts only if the path still names the locked file. Say we open inode 7 while
        // its holder unlinks it: our flock then succeeds, but the path is gone or names inode 9,
        // so we close and start over.
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            status = Status::Taken;
            return std::unique_ptr<FileLock>(new FileLock(path, fd));
        }
        ::close(fd);
    }
    // The file changed hands on each of the 100 attempts, so others are using it.
    status = Status::Busy;
    return nullptr;
#endif
}

// On POSIX the name must go while the lock is still held. Closing first would let another process
// lock the file, and the unlink would then remove its name, so a third could create and lock a new
// one beside it. On Windows closing the handle also deletes the file.
FileLock::~FileLock()
{
#if defined(_WIN32)
    ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
#else
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));
#endif
}

bool DiskIsFull(const std::string& path)
{
    // A write that failed for want of room has used up what was left.
    constexpr std::uintmax_t kAlmostNothing = 1 << 20;
    std::error_code ec;
    const fs::space_info space = fs::space(path, ec);
    // available leaves out space reserved for privileged users. With 300 KB left the answer is
    // true, with 5 MB false, and false too when the path cannot be queried.
    return !ec && space.available < kAlmostNothing;
}

} // namespace vm
