#pragma once
// Facts about the machine and the places the program keeps its files.
#include <cstdint>
#include <functional>
#include <string>

// The memory the program may use in bytes: the installed physical memory,
// or less when the program runs in a control group (a container, a systemd
// slice) with a memory limit, since the tile memory sizes itself from it and
// would otherwise be killed by the limit long before it pages.
std::int64_t GetTotalPhysicalMemory();

// The memory limit of the control group the program runs in, from the text of
// /proc/self/cgroup and a reader of files below /sys/fs/cgroup (given a path
// relative to it, it returns the file's first line or an empty string); 0 when
// no limit is set. Version 2 groups ("0::/path", memory.max, "max" for none)
// and version 1 memory controllers ("N:memory:/path", memory.limit_in_bytes).
std::int64_t FindCgroupMemoryLimit(const std::string& procSelfCgroup,
                                   const std::function<std::string(const std::string&)>& readCgroupFile);

// The kernel's memory figures in KB (/proc/meminfo: MemTotal, MemAvailable,
// SwapFree); zeros where the system has no such table.
struct MEMORYSTATUSKB
{
  std::int64_t nTotalPhys = 0;
  std::int64_t nAvailPhys = 0;
  std::int64_t nSwapFree = 0;
};
MEMORYSTATUSKB GetMemoryStatusKB();

// The id of the running process.
int GetCurrentProcessId();

// The system's temporary folder, ending with a path separator.
std::string GetTempFolder();

// The user's own cache folder for the program ($XDG_CACHE_HOME or ~/.cache,
// below "Orvo"), created when missing, ending with a path separator; the
// system temporary folder when there is no home.
std::string GetUserCacheFolder();

// The folder the program's executable lies in, ending with a path separator.
std::string GetProgramFolder();

// The string-table language the desktop's locale asks for (LANG, LC_ALL,
// LC_MESSAGES): 1 Simplified Chinese, 2 Traditional Chinese, else 0 English.
int GetLocaleLanguage();
