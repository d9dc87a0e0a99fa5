#include "core/Platform.h"

#include <climits>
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
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace vm {

#if defined(_WIN32)

namespace {
// In the ANSI code page, the narrow encoding that the engine's paths use on
// Windows (as the C library's and OpenCV's file functions take them).
std::string Narrow(const wchar_t* text)
{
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
    status.dwLength = sizeof status;
    return GlobalMemoryStatusEx(&status) ? status.ullTotalPhys : 0;
}

void KeepFreedMemory() {}

void AdviseHugePages(void*, std::size_t) {}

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
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
#else
    return 0;
#endif
}

void KeepFreedMemory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_MAX, 0);             // every block from the heap, so freed blocks are reused
    mallopt(M_TRIM_THRESHOLD, INT_MAX); // and not returned to the system between steps
#endif
}

void AdviseHugePages(void* data, std::size_t bytes)
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
    const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + huge - 1) & ~(huge - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + bytes) & ~(huge - 1);
    if (end > begin)
        madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only advice: failure is harmless
#else
    (void)data;
    (void)bytes;
#endif
}

int SilenceStandardError()
{
    const int sink = open("/dev/null", O_WRONLY);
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

} // namespace vm
