#pragma once
// A folder of the benchmark program's own below the system temporary folder,
// made on first use and removed when the program ends. Benchmarks put their
// swap files and reference files there, never beside the program's own swap
// file or another run's.
#include "platform/core/SystemInfo.h"

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& BenchFolder()
{
  struct Folder
  {
    Folder()
    {
      std::string templ = GetTempFolder() + "orvo-bench-XXXXXX";
      if (::mkdtemp(templ.data()))
        path = templ;
      else
        std::abort(); // nowhere private to write: no figure would mean anything
    }
    ~Folder()
    {
      std::error_code ec;
      std::filesystem::remove_all(path, ec);
    }
    std::string path;
  };
  static Folder folder;
  return folder.path;
}
