#include "export/PlatformFiles.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#if defined(__linux__)
#include <sys/syscall.h>
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif
#endif

namespace vm {

namespace fs = std::filesystem;

ExchangeResult ExchangePaths(const std::string& a, const std::string& b)
{
#if defined(__linux__) && defined(SYS_renameat2)
    // Through the system call itself: C libraries older than the call lack
    // its wrapper.
    if (::syscall(SYS_renameat2, AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0)
        return ExchangeResult::Done;
    const int e = errno;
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
        status = (e == ERROR_ACCESS_DENIED || e == ERROR_SHARING_VIOLATION) && fs::exists(path, ec)
                     ? Status::Busy
                     : Status::Unavailable;
        return nullptr;
    }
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
        if (::fstat(fd, &held) == 0 && ::stat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
            held.st_ino == named.st_ino) {
            status = Status::Taken;
            return std::unique_ptr<FileLock>(new FileLock(path, fd));
        }
        ::close(fd);
    }
    status = Status::Busy;
    return nullptr;
#endif
}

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
    return !ec && space.available < kAlmostNothing;
}

} // namespace vm
