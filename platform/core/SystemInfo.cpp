/*
 * Asks the kernel, the file system and the environment about the machine and the user, with a
 * fallback for most answers that cannot be had. The memory total combines the installed memory
 * with the control group's limit, whose search takes its file reader as a parameter and so can run
 * without a real cgroup tree. Nothing is cached, so each call sees the current state.
 */
#include "platform/core/SystemInfo.h"

#include "platform/core/Processors.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <cstdlib>
#include <sched.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

std::string ReadFirstLine(const std::string& path)
{
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// A limit file's value; 0 for "max", an empty or unreadable file, or a value
// so large it means no limit (version 1 writes a page-rounded 2^63 - 1).
std::int64_t ParseLimit(const std::string& text)
{
  // "max" and an empty text both fail the digit test. It also keeps out a minus sign, which
  // strtoull would accept and wrap to a huge value.
  if (text.empty() || text[0] < '0' || text[0] > '9')
    return 0;
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(text.c_str(), &end, 10);
  if (errno != 0 || v >= (1ULL << 62))
    return 0;
  return static_cast<std::int64_t>(v);
}

} // namespace

std::int64_t FindCgroupMemoryLimit(const std::string& procSelfCgroup,
                                   const std::function<std::string(const std::string&)>& readCgroupFile)
{
  std::int64_t v1 = 0, v2 = 0;
  std::istringstream lines(procSelfCgroup);
  std::string line;
  while (std::getline(lines, line))
  {
    // hierarchy-id:controllers:path
    std::size_t a = line.find(':');
    // Without a first colon, b becomes npos too, so one test rejects both kinds of malformed line.
    // Only the first two colons split the line; later ones stay in the path.
    std::size_t b = a == std::string::npos ? a : line.find(':', a + 1);
    if (b == std::string::npos)
      continue;
    // The list is later wrapped in commas so that only a whole name matches: "cpu,memory" becomes
    // ",cpu,memory,", which contains ",memory,".
    std::string controllers = line.substr(a + 1, b - a - 1);
    std::string path = line.substr(b + 1);
    // The path is appended to the cgroup folder, and a ".." could lead out of it.
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos)
      continue;
    // For "0::/user.slice" the file read is "user.slice/memory.max"; for the root path "/" it is
    // just "memory.max", without a doubled slash.
    if (line.compare(0, a, "0") == 0 && controllers.empty())
    {
      // The unified hierarchy is mounted at the root or, beside version 1
      // controllers, below "unified".
      v2 = ParseLimit(readCgroupFile(path.substr(1) + (path.size() > 1 ? "/" : "") + "memory.max"));
      if (v2 == 0)
        v2 = ParseLimit(readCgroupFile("unified" + path + (path.size() > 1 ? "/" : "") + "memory.max"));
    }
    else if (("," + controllers + ",").find(",memory,") != std::string::npos)
      v1 = ParseLimit(readCgroupFile("memory" + path + (path.size() > 1 ? "/" : "") + "memory.limit_in_bytes"));
  }
  // With limits from both versions the smaller one binds; a zero means none was found and must not
  // win the minimum.
  if (v1 > 0 && v2 > 0)
    return std::min(v1, v2);
  return v1 > 0 ? v1 : v2;
}

int GetUsableProcessorCount()
{
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only the processors this process may run on, which can be fewer than
  // the machine has. The fallback may report 0 for unknown, hence the minimum of 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0)
    return std::max(CPU_COUNT(&set), 1);
  return static_cast<int>(std::max(std::thread::hardware_concurrency(), 1u));
}

std::int64_t GetTotalPhysicalMemory()
{
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0)
    return std::int64_t(1) << 30; // unknown: assume 1 GB rather than page everything out
  std::int64_t phys = static_cast<std::int64_t>(pages) * pageSize;
  std::ifstream self("/proc/self/cgroup");
  std::string text((std::istreambuf_iterator<char>(self)), std::istreambuf_iterator<char>());
  std::int64_t limit =
    FindCgroupMemoryLimit(text, [](const std::string& rel) { return ReadFirstLine("/sys/fs/cgroup/" + rel); });
  // A limit at or above the installed memory changes nothing. An unreadable cgroup file gives an
  // empty text, hence limit 0 and the physical size.
  return limit > 0 && limit < phys ? limit : phys;
}

MEMORYSTATUSKB GetMemoryStatusKB()
{
  MEMORYSTATUSKB m;
  std::ifstream meminfo("/proc/meminfo");
  std::string key, unit;
  std::int64_t value = 0;
  while (meminfo >> key >> value)
  {
    // Swallows the rest of the line, such as " kB", so that the next read starts at a key.
    std::getline(meminfo, unit);
    if (key == "MemTotal:")
      m.nTotalPhys = value;
    else if (key == "MemAvailable:")
      m.nAvailPhys = value;
    else if (key == "SwapFree:")
      m.nSwapFree = value;
  }
  return m;
}

int GetCurrentProcessId()
{
  return static_cast<int>(::getpid());
}

std::string GetTempFolder()
{
  std::error_code ec;
  std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  std::string s = ec ? std::string("/tmp") : p.string();
  if (s.empty() || s.back() != '/')
    s += '/';
  return s;
}

std::string GetProgramFolder()
{
  std::error_code ec;
  // The link names the running executable itself, whatever the working directory; that directory
  // serves only when the link cannot be read.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string folder = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

int GetLocaleLanguage()
{
  // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=zh_CN gives
  // English.
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
  {
    const char* v = std::getenv(name);
    if (!v || !*v)
      continue;
    std::string locale(v);
    // These prefixes must be tested before the plain "zh", which would match them too:
    // "zh_TW.UTF-8" gives 2, "zh_CN.UTF-8" gives 1.
    if (locale.rfind("zh_TW", 0) == 0 || locale.rfind("zh_HK", 0) == 0 || locale.rfind("zh_MO", 0) == 0)
      return 2;
    if (locale.rfind("zh", 0) == 0)
      return 1;
    return 0;
  }
  return 0;
}

std::string GetUserCacheFolder()
{
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  const char* home = std::getenv("HOME");
  // A variable set to an empty string counts as unset.
  if (!(xdg && *xdg) && !(home && *home))
    return GetTempFolder();
  std::filesystem::path cache = xdg && *xdg ? std::filesystem::path(xdg) : std::filesystem::path(home) / ".cache";
  cache /= "Orvo";
  std::error_code ec;
  std::filesystem::create_directories(cache, ec);
  std::string s = cache.string();
  if (s.empty() || s.back() != '/')
    s += '/';
  return s;
}
