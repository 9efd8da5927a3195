#include "platform/core/SystemInfo.h"

#include <filesystem>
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

std::string GetTempFolder()
{
  std::error_code ec;
  std::filesystem::path p = std::filesystem::temp_directory_path(ec);
  std::string s = ec ? std::string("/tmp") : p.string();
  if (s.empty() || s.back() != '/')
    s += '/';
  return s;
}
