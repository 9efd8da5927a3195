#include "platform/core/SystemInfo.h"

#include <filesystem>
#include <cstdlib>
#include <system_error>
#include <unistd.h>

std::int64_t GetTotalPhysicalMemory()
{
  long pages = ::sysconf(_SC_PHYS_PAGES);
  long pageSize = ::sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || pageSize <= 0)
    return std::int64_t(1) << 30; // unknown: assume 1 GB rather than page everything out
  return static_cast<std::int64_t>(pages) * pageSize;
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
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::string folder = ec ? std::filesystem::current_path(ec).string() : exe.parent_path().string();
  if (folder.empty() || folder.back() != '/')
    folder += '/';
  return folder;
}

std::string ChooseProfilePath(const std::string& title)
{
  std::string folder = GetProgramFolder();
  if (::access(folder.c_str(), W_OK) == 0)
    return folder + title + ".ini";
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const char* home = std::getenv("HOME");
  std::filesystem::path config = xdg && *xdg ? std::filesystem::path(xdg)
                                 : home && *home ? std::filesystem::path(home) / ".config"
                                                 : std::filesystem::path(GetTempFolder());
  config /= "Orvo";
  std::error_code ec;
  std::filesystem::create_directories(config, ec);
  return (config / (title + ".ini")).string();
}

int GetLocaleLanguage()
{
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
  {
    const char* v = std::getenv(name);
    if (!v || !*v)
      continue;
    std::string locale(v);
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
